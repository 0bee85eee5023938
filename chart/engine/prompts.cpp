#include "prompts.h"

#include <QColorDialog>
#include <QDebug>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Qt's dialogs, run modally.
class DialogPrompts : public Prompts
{
public:
    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        if (skipped(title))
            return false;
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }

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

    void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override
    {
        if (skipped(title))
            return;
        switch (kind) {
        case Information: QMessageBox::information(parent, title, text); break;
        case Warning: QMessageBox::warning(parent, title, text); break;
        case Critical: QMessageBox::critical(parent, title, text); break;
        }
    }

    QColor getColor(QWidget *parent, const QColor &initial, const QString &title) override
    {
        if (skipped(title))
            return QColor();
        return QColorDialog::getColor(initial, parent, title);
    }

    QColor getColorWithAlpha(QWidget *parent, const QColor &initial, const QString &title) override
    {
        if (skipped(title))
            return QColor();
        return QColorDialog::getColor(initial, parent, title, QColorDialog::ShowAlphaChannel);
    }

    QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir,
                            const QString &filter) override
    {
        if (skipped(title))
            return QString();
        return QFileDialog::getOpenFileName(parent, title, dir, filter);
    }

    QString getSaveFileName(QWidget *parent, const QString &title, const QString &dir,
                            const QString &filter) override
    {
        if (skipped(title))
            return QString();
        return QFileDialog::getSaveFileName(parent, title, dir, filter);
    }

    QString getExistingDirectory(QWidget *parent, const QString &title, const QString &dir) override
    {
        if (skipped(title))
            return QString();
        return QFileDialog::getExistingDirectory(parent, title, dir);
    }

private:
    // Nobody can answer a box without a screen; waiting would hang for good.
    static bool skipped(const QString &title)
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            return false;
        qWarning().noquote() << "Prompt without a screen, answered with cancel:" << title;
        return true;
    }
};

Prompts *installed = nullptr;

} // namespace

Prompts::~Prompts() = default;

Prompts &Prompts::instance()
{
    static DialogPrompts dialogs;
    return installed ? *installed : dialogs;
}

Prompts *Prompts::install(Prompts *prompts)
{
    Prompts *previous = installed;
    installed = prompts;
    return previous;
}
