#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// The one way the program asks the user something in a modal box: a yes/no
// question, a line of text, a message, a colour or a file. Callers pass every
// title and text; nothing here decides wording.
//
// Prompts::instance() shows Qt's own dialogs. A test installs a scripted
// implementation (see ScriptedPrompts) that answers from a queue and records
// each call, so no modal box ever blocks a headless run. Without a screen
// (the "offscreen" platform) the Qt implementation shows nothing: it writes a
// warning and answers "no" / cancel at once, so a test that forgot to script
// an answer fails instead of hanging.
//
// GUI thread only.
class Prompts
{
public:
    enum MessageKind { Information, Warning, Critical };

    virtual ~Prompts();

    // True for yes.
    virtual bool confirm(QWidget *parent, const QString &title, const QString &text) = 0;
    // A warning box with OK and Cancel, Cancel the default: true unless the
    // answer is Cancel (Escape and the close button answer Cancel). Answered
    // like confirm unless a prompts implementation cares for the look.
    virtual bool confirmOkCancel(QWidget *parent, const QString &title, const QString &text);
    // One line of text. *text holds the initial value and receives the
    // answer; false when the user cancels (*text is then unchanged).
    virtual bool getText(QWidget *parent, const QString &title, const QString &label, QString *text) = 0;
    // How a text box looks beyond its title and label; empty parts keep
    // Qt's own.
    struct TextBoxLook
    {
        QString okText;
        QString cancelText;
        QSize fixedSize; // invalid: Qt's own size
        bool sizeGrip = true;
    };
    // getText in a box of that look. Answered like getText unless a
    // prompts implementation cares for the look.
    virtual bool getStyledText(QWidget *parent, const QString &title, const QString &label, QString *text,
                               const TextBoxLook &look);
    // A message with an OK button.
    virtual void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) = 0;
    // An invalid colour when the user cancels.
    virtual QColor getColor(QWidget *parent, const QColor &initial, const QString &title) = 0;
    // The same with an alpha channel to choose; the chosen alpha is kept.
    virtual QColor getColorWithAlpha(QWidget *parent, const QColor &initial, const QString &title) = 0;
    // A path; empty when the user cancels. filter as QFileDialog takes it.
    virtual QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                                    const QString &filter) = 0;
    virtual QString getSaveFileName(QWidget *parent, const QString &title, const QString &dir,
                                    const QString &filter) = 0;
    virtual QString getExistingDirectory(QWidget *parent, const QString &title, const QString &dir) = 0;
    // How a file or folder box looks beyond its title: a style sheet of its
    // own and QFileDialog::Options bits (the platform's dialog is not
    // forbidden by them; the application decides that).
    struct FileBoxLook
    {
        QString styleSheet;
        int options = 0;
    };
    // getOpenFileName / getExistingDirectory in a box of that look. Answered
    // like those unless a prompts implementation cares for the look.
    virtual QString getStyledOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                                          const QString &filter, const FileBoxLook &look);
    virtual QString getStyledExistingDirectory(QWidget *parent, const QString &title, const QString &dir,
                                               const FileBoxLook &look);
    // Several existing files at once; empty when the user cancels. Answered
    // by getStyledOpenFileName (one file) unless a prompts implementation
    // offers more.
    virtual QStringList getStyledOpenFileNames(QWidget *parent, const QString &title, const QString &dir,
                                               const QString &filter, const FileBoxLook &look);
    // A save box of that look (any name may be typed) with a default suffix
    // (empty: none); *selectedFilter receives the filter chosen in the box
    // (left empty by a box that does not tell). Empty when cancelled.
    virtual QString getStyledSaveFileName(QWidget *parent, const QString &title, const QString &dir,
                                          const QString &filter, const FileBoxLook &look,
                                          const QString &defaultSuffix, QString *selectedFilter);

    // One item chosen from a list that cannot be edited, current preselected.
    // *chosen receives the item's text; false when the user cancels. A
    // prompts implementation that cannot choose answers cancel.
    virtual bool getItem(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                         int current, QString *chosen);

    void information(QWidget *parent, const QString &title, const QString &text)
    {
        showMessage(parent, Information, title, text);
    }
    void warning(QWidget *parent, const QString &title, const QString &text)
    {
        showMessage(parent, Warning, title, text);
    }
    void critical(QWidget *parent, const QString &title, const QString &text)
    {
        showMessage(parent, Critical, title, text);
    }

    // The prompts in use: the installed one, else the Qt dialogs.
    static Prompts &instance();
    // Makes prompts the one in use (not owned; null goes back to the Qt
    // dialogs) and returns the one it replaces.
    static Prompts *install(Prompts *prompts);
};
