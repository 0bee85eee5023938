/*
 * Asks the user for decisions, texts, colours and files through modal Qt boxes, behind an
 * interface whose implementation can be swapped. Callers go through Prompts::instance(), which is
 * DialogPrompts unless install() has put another object in its place. DialogPrompts checks
 * skipped() before it opens a box, and a cancelled, closed or skipped box gives the caller a
 * false, empty or invalid result. exec() runs an event loop in which the parent can be deleted
 * together with its box, so the boxes created here are watched by a QPointer that must be tested
 * before they are touched again. The base class versions of the styled calls fall back to the
 * plain ones.
 */
#include "prompts.h"

#include "promptbox.h"

#include <QColorDialog>
#include <QDebug>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

std::unique_ptr<QMessageBox> makePromptBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton byDefault)
{
    // The box starts with an empty text because the constructor would take it under the default
    // format, which detects markup by itself. The format has to be plain before the real text goes
    // in.
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setDefaultButton(byDefault);
    return box;
}

namespace {

// Runs a message box and returns the button pressed, with Cancel standing for every way of leaving
// without one, even where the box has no Cancel button.
QMessageBox::StandardButton askBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                   const QString &text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton byDefault)
{
    std::unique_ptr<QMessageBox> box = makePromptBox(icon, parent, title, text, buttons, byDefault);
    // Turns null when the box is destroyed, which the unique_ptr cannot notice.
    const QPointer<QMessageBox> running = box.get();
    const int answer = box->exec();
    // The parent may go while the box runs, and takes it along.
    if (!running) {
        // The parent has already deleted the box; letting the unique_ptr go on owning it would
        // delete it a second time.
        box.release();
        return QMessageBox::Cancel;
    }
    // No button was pressed. This must become Cancel, since confirmOkCancel() takes any other
    // answer as consent.
    if (answer == -1)
        return QMessageBox::Cancel;
    return box->standardButton(box->clickedButton());
}

// What QColorDialog::getColor does, but on the heap: that one keeps its box
// on the stack, and a parent that goes while the box runs deletes it twice.
QColor askColor(QWidget *parent, const QColor &initial, const QString &title,
                QColorDialog::ColorDialogOptions options)
{
    QPointer<QColorDialog> dialog = new QColorDialog(parent);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    dialog->setOptions(options);
    dialog->setCurrentColor(initial);
    // The result need not be kept: after a cancel selectedColor() is an invalid colour, the same
    // answer as for a lost dialog.
    dialog->exec();
    if (!dialog)
        return QColor();
    const QColor chosen = dialog->selectedColor();
    // Otherwise the dialog would stay until its parent goes, or for good without a parent.
    delete dialog.data();
    return chosen;
}

// Qt's dialogs, run modally.
class DialogPrompts : public Prompts
{
public:
    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        if (skipped(title))
            return false;
        // Only an explicit Yes confirms: Enter falls on No by default, and the Cancel that
        // askBox() gives for a closed box or a lost parent is not Yes either.
        return askBox(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No)
            == QMessageBox::Yes;
    }

    bool confirmOkCancel(QWidget *parent, const QString &title, const QString &text) override
    {
        if (skipped(title))
            return false;
        // Testing against Cancel is enough, because askBox() also reports a closed box and a lost
        // parent as Cancel. That leaves Ok as the one answer that confirms.
        return askBox(QMessageBox::Warning, parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Cancel)
            != QMessageBox::Cancel;
    }

    // The string text points to is both the suggestion and the answer, so it must not be null. It
    // is changed only when the user accepts.
    bool getText(QWidget *parent, const QString &title, const QString &label, QString *text) override
    {
        if (skipped(title))
            return false;
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, *text, &ok);
        if (ok)
            *text = answer;
        return ok;
    }

    bool getStyledText(QWidget *parent, const QString &title, const QString &label, QString *text,
                       const TextBoxLook &look) override
    {
        if (skipped(title))
            return false;
        // On the heap: the parent may go while the box runs, and takes it along.
        QPointer<QInputDialog> dialog = new QInputDialog(parent);
        dialog->setWindowTitle(title);
        dialog->setLabelText(label);
        dialog->setTextEchoMode(QLineEdit::Normal);
        dialog->setTextValue(*text);
        if (!look.okText.isEmpty())
            dialog->setOkButtonText(look.okText);
        if (!look.cancelText.isEmpty())
            dialog->setCancelButtonText(look.cancelText);
        dialog->setSizeGripEnabled(look.sizeGrip);
        // A size with a negative side, as a default QSize has, is not valid and leaves the box
        // resizable.
        if (look.fixedSize.isValid())
            dialog->setFixedSize(look.fixedSize);
        const int result = dialog->exec();
        // Comes before any further use of the dialog; if the parent took it along, the prompt
        // counts as cancelled.
        if (!dialog)
            return false;
        // Copied out while the dialog still exists, for the caller's string is written only after
        // the deletion.
        const QString answer = dialog->textValue();
        delete dialog.data();
        // A rejected box leaves the caller's text as it was, whatever was typed.
        if (result != QDialog::Accepted)
            return false;
        *text = answer;
        return true;
    }

    void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override
    {
        if (skipped(title))
            return;
        // Any kind other than Information and Warning is shown as critical.
        const QMessageBox::Icon icon = kind == Information ? QMessageBox::Information
                                       : kind == Warning   ? QMessageBox::Warning
                                                           : QMessageBox::Critical;
        // The answer is dropped: with Ok as the only button, there is nothing to tell apart.
        askBox(icon, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
    }

    QColor getColor(QWidget *parent, const QColor &initial, const QString &title) override
    {
        if (skipped(title))
            return QColor();
        return askColor(parent, initial, title, {});
    }

    QColor getColorWithAlpha(QWidget *parent, const QColor &initial, const QString &title) override
    {
        if (skipped(title))
            return QColor();
        return askColor(parent, initial, title, QColorDialog::ShowAlphaChannel);
    }

    // Qt's own getOpenFileName and the like keep their box on the stack, and
    // a parent that goes while it runs deletes it twice: these run the box
    // of the styled ones, plain.
    QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                            const QString &filter) override
    {
        if (skipped(title))
            return QString();
        return runFileBox(parent, title, dir, filter, QFileDialog::ExistingFile, FileBoxLook());
    }

    QString getSaveFileName(QWidget *parent, const QString &title, const QString &dir,
                            const QString &filter) override
    {
        if (skipped(title))
            return QString();
        // AnyFile makes this a save box, in which a name that does not exist yet can be chosen.
        // value(0) turns the empty list of a cancelled box into an empty string.
        return runFileBoxes(parent, title, dir, filter, QFileDialog::AnyFile, FileBoxLook(), QString(), nullptr)
            .value(0);
    }

    QString getExistingDirectory(QWidget *parent, const QString &title, const QString &dir) override
    {
        if (skipped(title))
            return QString();
        FileBoxLook look;
        look.options = QFileDialog::ShowDirsOnly;
        return runFileBox(parent, title, dir, QString(), QFileDialog::Directory, look);
    }

    QString getStyledOpenFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                                  const FileBoxLook &look) override
    {
        if (skipped(title))
            return QString();
        return runFileBox(parent, title, dir, filter, QFileDialog::ExistingFile, look);
    }

    QString getStyledExistingDirectory(QWidget *parent, const QString &title, const QString &dir,
                                       const FileBoxLook &look) override
    {
        if (skipped(title))
            return QString();
        return runFileBox(parent, title, dir, QString(), QFileDialog::Directory, look);
    }

    QStringList getStyledOpenFileNames(QWidget *parent, const QString &title, const QString &dir,
                                       const QString &filter, const FileBoxLook &look) override
    {
        if (skipped(title))
            return {};
        return runFileBoxes(parent, title, dir, filter, QFileDialog::ExistingFiles, look, QString(), nullptr);
    }

    QString getStyledSaveFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                                  const FileBoxLook &look, const QString &defaultSuffix,
                                  QString *selectedFilter) override
    {
        // Cleared before the skip test, so that a skipped prompt or a lost dialog does not leave
        // an old filter in the caller's string.
        if (selectedFilter)
            selectedFilter->clear();
        if (skipped(title))
            return QString();
        return runFileBoxes(parent, title, dir, filter, QFileDialog::AnyFile, look, defaultSuffix, selectedFilter)
            .value(0);
    }

private:
    // A save box when mode is AnyFile, else an open box.
    static QStringList runFileBoxes(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                                    QFileDialog::FileMode mode, const FileBoxLook &look,
                                    const QString &defaultSuffix, QString *selectedFilter)
    {
        // On the heap: the parent may go while the box runs, and takes it along.
        QPointer<QFileDialog> dialog = new QFileDialog(parent, title, dir, filter);
        dialog->setModal(true);
        dialog->setFileMode(mode);
        // The file mode alone tells saving from opening, so a new caller that wants an open box
        // must not pass AnyFile.
        dialog->setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Replaces the whole set of options, so the single option below has to be set after it; in
        // the other order the look could bring the flag back.
        dialog->setOptions(QFileDialog::Options(look.options));
        // The application attribute, not the box, decides on the platform's dialog.
        dialog->setOption(QFileDialog::DontUseNativeDialog, false);
        dialog->setStyleSheet(look.styleSheet);
        // A suffix of nothing but blanks counts as none. A real one is trimmed and completes a
        // file name typed without a suffix.
        if (!defaultSuffix.trimmed().isEmpty())
            dialog->setDefaultSuffix(defaultSuffix.trimmed());
        const int result = dialog->exec();
        // The lost dialog gives the same empty list as a cancel, and selectedFilter is not
        // written.
        if (!dialog)
            return {};
        // The selection and the filter are read before the dialog is deleted. The filter is stored
        // after a cancel too, so callers must tell a cancel by the empty result, not by the
        // filter.
        const QStringList selected = dialog->selectedFiles();
        if (selectedFilter)
            *selectedFilter = dialog->selectedNameFilter();
        delete dialog.data();
        // The result decides, not the list, which may hold a selection although the box was
        // cancelled.
        return result == QDialog::Accepted ? selected : QStringList();
    }

    // For modes that yield one path: the first of the list, or an empty string when nothing was
    // accepted.
    static QString runFileBox(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                              QFileDialog::FileMode mode, const FileBoxLook &look)
    {
        return runFileBoxes(parent, title, dir, filter, mode, look, QString(), nullptr).value(0);
    }

    bool getItem(QWidget *parent, const QString &title, const QString &label, const QStringList &items, int current,
                 QString *chosen) override
    {
        if (skipped(title))
            return false;
        bool ok = false;
        // The false makes the list not editable, so the answer is one of items; chosen is written
        // only on OK.
        const QString answer = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
        if (ok)
            *chosen = answer;
        return ok;
    }

    // Nobody can answer a box without a screen; waiting would hang for good.
    static bool skipped(const QString &title)
    {
        // Only the platform named exactly "offscreen" is skipped; on any other one the box is run.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            return false;
        qWarning().noquote() << "Prompt without a screen, answered with cancel:" << title;
        // The caller then returns its own cancel value: false, an empty string or list, or an
        // invalid colour.
        return true;
    }
};

// Null means that the dialogs above answer. The pointer does not own its object, so whoever
// installs one must keep it alive until it is replaced.
Prompts *installed = nullptr;

} // namespace

Prompts::~Prompts() = default;

// Drops the look and asks with the plain box, so an implementation without styling need not
// override this.
bool Prompts::getStyledText(QWidget *parent, const QString &title, const QString &label, QString *text,
                            const TextBoxLook &)
{
    return getText(parent, title, label, text);
}

// Falls back to the plain question, for implementations that do not tell the two kinds apart.
bool Prompts::confirmOkCancel(QWidget *parent, const QString &title, const QString &text)
{
    return confirm(parent, title, text);
}

QString Prompts::getStyledOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                                       const QString &filter, const FileBoxLook &)
{
    return getOpenFileName(parent, title, dir, filter);
}

QString Prompts::getStyledExistingDirectory(QWidget *parent, const QString &title, const QString &dir,
                                            const FileBoxLook &)
{
    return getExistingDirectory(parent, title, dir);
}

QStringList Prompts::getStyledOpenFileNames(QWidget *parent, const QString &title, const QString &dir,
                                            const QString &filter, const FileBoxLook &look)
{
    // Goes through the virtual single-file call, so an override of that one serves here as well;
    // the list then holds one path at most.
    const QString path = getStyledOpenFileName(parent, title, dir, filter, look);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QString Prompts::getStyledSaveFileName(QWidget *parent, const QString &title, const QString &dir,
                                       const QString &filter, const FileBoxLook &, const QString &,
                                       QString *selectedFilter)
{
    // The plain call reports no filter, so the string is left empty. The look and the default
    // suffix are dropped too, and the path comes back as getSaveFileName() gives it.
    if (selectedFilter)
        selectedFilter->clear();
    return getSaveFileName(parent, title, dir, filter);
}

// Answers as if cancelled and leaves the caller's string alone, until an implementation overrides
// it.
bool Prompts::getItem(QWidget *, const QString &, const QString &, const QStringList &, int, QString *)
{
    return false;
}

Prompts &Prompts::instance()
{
    // Created on the first call, even when another object is installed, and kept until the program
    // ends.
    static DialogPrompts dialogs;
    // Looked up on each call: a reference kept from before an install() still leads to the earlier
    // object.
    return installed ? *installed : dialogs;
}

// Returns what was installed before, so that a caller can put it back when done; null brings the
// Qt dialogs back. Nothing is deleted here.
Prompts *Prompts::install(Prompts *prompts)
{
    Prompts *previous = installed;
    installed = prompts;
    return previous;
}
