/*
 * Answers prompts from queues instead of showing boxes, and logs what was asked. Each prompt first
 * appends a Call, then takes the oldest answer from the queue for its sort, so answers must be
 * queued in the order the code under test asks. The stepping variant adds a callback that runs
 * inside a prompt and then leaves the logging and answering to the base class.
 */
#include "scriptedprompts.h"

#include <utility>

// Instances may nest, but must be destroyed in reverse order of creation, since each puts back the
// one it found.
ScriptedPrompts::ScriptedPrompts()
    : previous(Prompts::install(this))
{
}

ScriptedPrompts::~ScriptedPrompts()
{
    Prompts::install(previous);
}

QList<ScriptedPrompts::Call> ScriptedPrompts::calls(CallKind kind) const
{
    QList<Call> out;
    for (const Call &c : callLog) {
        if (c.kind == kind)
            out.append(c);
    }
    return out;
}

// Queued cancels count as well. A test can compare this with zero to see that each expected prompt
// appeared.
int ScriptedPrompts::unansweredCount() const
{
    return confirmAnswers.size() + textAnswers.size() + colorAnswers.size() + pathAnswers.size()
        + itemAnswers.size();
}

bool ScriptedPrompts::confirm(QWidget *parent, const QString &title, const QString &text)
{
    callLog.append({ConfirmCall, title, text, QString()});
    // Set apart from the initialiser list, which stops before messageKind and so leaves it at
    // Information. Being a QPointer, it turns null once the window is destroyed.
    callLog.last().parent = parent;
    return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
}

bool ScriptedPrompts::getText(QWidget *parent, const QString &title, const QString &label, QString *text)
{
    // Reads *text before any answer is looked at, so text must not be null even when the prompt
    // will be cancelled.
    callLog.append({TextCall, title, label, *text});
    callLog.last().parent = parent;
    if (textAnswers.isEmpty())
        return false;
    const TextAnswer answer = textAnswers.takeFirst();
    if (answer.accepted)
        *text = answer.text;
    return answer.accepted;
}

void ScriptedPrompts::showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text)
{
    callLog.append({MessageCall, title, text, QString(), kind});
    callLog.last().parent = parent;
}

QColor ScriptedPrompts::getColor(QWidget *parent, const QColor &initial, const QString &title)
{
    // An invalid colour is logged as an empty string, because QColor::name would give black for
    // it.
    callLog.append({ColorCall, title, QString(), initial.isValid() ? initial.name() : QString()});
    callLog.last().parent = parent;
    return colorAnswers.isEmpty() ? QColor() : colorAnswers.takeFirst();
}

QColor ScriptedPrompts::getColorWithAlpha(QWidget *parent, const QColor &initial, const QString &title)
{
    callLog.append({AlphaColorCall, title, QString(), initial.isValid() ? initial.name(QColor::HexArgb) : QString()});
    callLog.last().parent = parent;
    return colorAnswers.isEmpty() ? QColor() : colorAnswers.takeFirst();
}

// All file and folder boxes draw on this one queue, so their answers interleave in call order.
QString ScriptedPrompts::nextPath()
{
    return pathAnswers.isEmpty() ? QString() : pathAnswers.takeFirst();
}

QString ScriptedPrompts::getOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                                         const QString &filter)
{
    callLog.append({OpenFileCall, title, filter, dir});
    callLog.last().parent = parent;
    return nextPath();
}

QString ScriptedPrompts::getSaveFileName(QWidget *parent, const QString &title, const QString &dir,
                                         const QString &filter)
{
    callLog.append({SaveFileCall, title, filter, dir});
    callLog.last().parent = parent;
    return nextPath();
}

QStringList ScriptedPrompts::getStyledOpenFileNames(QWidget *parent, const QString &title, const QString &dir,
                                                    const QString &filter, const FileBoxLook &)
{
    callLog.append({OpenFileCall, title, filter, dir});
    callLog.last().parent = parent;
    // One queue entry serves the whole call: "a" and "b" queued together are stored joined by a
    // newline and split again here. An empty entry or queue gives an empty list, which means
    // cancel.
    return nextPath().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString ScriptedPrompts::getExistingDirectory(QWidget *parent, const QString &title, const QString &dir)
{
    callLog.append({DirectoryCall, title, QString(), dir});
    callLog.last().parent = parent;
    return nextPath();
}

bool ScriptedPrompts::getItem(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                              int current, QString *chosen)
{
    // QStringList::value gives an empty string when current is out of range, so -1 for no
    // preselection is fine.
    callLog.append({ItemCall, title, label, items.value(current)});
    callLog.last().parent = parent;
    // The answer is not checked against items; *chosen is left alone on cancel.
    const QString answer = itemAnswers.isEmpty() ? QString() : itemAnswers.takeFirst();
    if (answer.isEmpty())
        return false;
    *chosen = answer;
    return true;
}

void SteppingPrompts::step(CallKind kind)
{
    if (!stepAt.contains(kind))
        return;
    // The callback is emptied before it runs, so a prompt it opens itself does not start it again.
    // Assigning meanwhile anew arms the next step.
    if (auto run = std::exchange(meanwhile, {}))
        run();
}

bool SteppingPrompts::confirm(QWidget *parent, const QString &title, const QString &text)
{
    // The step comes before the base call, so prompts opened by the callback are logged first and
    // take their answers first.
    step(ConfirmCall);
    return ScriptedPrompts::confirm(parent, title, text);
}

bool SteppingPrompts::getText(QWidget *parent, const QString &title, const QString &label, QString *text)
{
    // The base call reads *text after the callback has run, so the callback must leave that string
    // alive.
    step(TextCall);
    return ScriptedPrompts::getText(parent, title, label, text);
}

void SteppingPrompts::showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text)
{
    ScriptedPrompts::showMessage(parent, kind, title, text);
    // The message is already logged here, so the callback can find it in calls().
    step(MessageCall);
}

QColor SteppingPrompts::getColor(QWidget *parent, const QColor &initial, const QString &title)
{
    const QColor start = initial; // the asker's, which may go meanwhile
    step(ColorCall);
    return ScriptedPrompts::getColor(parent, start, title);
}
