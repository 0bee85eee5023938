#pragma once

#include "prompts.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

// Prompts for tests: answers come from queues filled beforehand, and every
// call is recorded. It installs itself for its lifetime and puts back the
// prompts it replaced when destroyed.
//
// An empty queue answers "no" / cancel (an invalid colour, an empty path).
// Messages need no answer.
class ScriptedPrompts : public Prompts
{
public:
    enum CallKind {
        ConfirmCall,
        TextCall,
        MessageCall,
        ColorCall,
        AlphaColorCall, // the picker with an alpha channel
        OpenFileCall,
        SaveFileCall,
        DirectoryCall,
        ItemCall // text: the label, initial: the preselected item
    };

    struct Call
    {
        CallKind kind;
        QString title;
        QString text;    // question, label or message; the filter for files
        QString initial; // initial text, colour name (#aarrggbb with alpha) or folder
        MessageKind messageKind = Information;
        QPointer<QWidget> parent; // the window it was shown over
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    void queueConfirm(bool yes) { confirmAnswers.append(yes); }
    void queueText(const QString &text) { textAnswers.append({true, text}); }
    void queueTextCancel() { textAnswers.append({false, QString()}); }
    // For both colour pickers; invalid: cancel.
    void queueColor(const QColor &color) { colorAnswers.append(color); }
    // For the open, save and folder boxes alike; empty: cancel.
    void queuePath(const QString &path) { pathAnswers.append(path); }
    // For the several-files box: one answer of these paths (empty: cancel).
    void queuePaths(const QStringList &paths) { pathAnswers.append(paths.join(QLatin1Char('\n'))); }
    // The item chosen from a list; empty: cancel.
    void queueItem(const QString &item) { itemAnswers.append(item); }

    // Every call so far, oldest first.
    const QList<Call> &calls() const { return callLog; }
    // The calls of one kind.
    QList<Call> calls(CallKind kind) const;
    // Answers queued but not asked for yet.
    int unansweredCount() const;

    bool confirm(QWidget *parent, const QString &title, const QString &text) override;
    bool getText(QWidget *parent, const QString &title, const QString &label, QString *text) override;
    void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override;
    QColor getColor(QWidget *parent, const QColor &initial, const QString &title) override;
    QColor getColorWithAlpha(QWidget *parent, const QColor &initial, const QString &title) override;
    QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &title, const QString &dir,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &title, const QString &dir) override;
    QStringList getStyledOpenFileNames(QWidget *parent, const QString &title, const QString &dir,
                                       const QString &filter, const FileBoxLook &look) override;
    bool getItem(QWidget *parent, const QString &title, const QString &label, const QStringList &items, int current,
                 QString *chosen) override;

private:
    struct TextAnswer
    {
        bool accepted;
        QString text;
    };
    QString nextPath();

    Prompts *previous = nullptr;
    QList<Call> callLog;
    QList<bool> confirmAnswers;
    QList<TextAnswer> textAnswers;
    QList<QColor> colorAnswers;
    QStringList pathAnswers;
    QStringList itemAnswers;
};

// Answers as ScriptedPrompts does, after running meanwhile (once) inside the
// first prompt of the kinds named: what the event loop of a real box lets in,
// such as a reply, a reload or a close. A question, text prompt or colour box
// runs it before it answers; a message after it is shown.
class SteppingPrompts : public ScriptedPrompts
{
public:
    explicit SteppingPrompts(QList<CallKind> at = {ConfirmCall})
        : stepAt(std::move(at))
    {
    }

    std::function<void()> meanwhile;

    bool confirm(QWidget *parent, const QString &title, const QString &text) override;
    bool getText(QWidget *parent, const QString &title, const QString &label, QString *text) override;
    void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override;
    QColor getColor(QWidget *parent, const QColor &initial, const QString &title) override;

private:
    void step(CallKind kind);
    QList<CallKind> stepAt;
};
