#include "mainwindow.h"

#include "embeddedfonts.h"
#include "startup.h"
#include "startuptrace.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>

#ifdef KELVANE_HAVE_WEBENGINE
#include "browserbackendfactory.h"
#endif

int main(int argc, char **argv)
{
    startupMark("process start to main");
    // Sizes follow the program's own UI scale, not Qt's high-DPI scaling.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    // Nothing draws with OpenGL (the web views composite in software), so
    // windows need no GL visual: on X, looking one up loads the GL driver
    // before the first window, about 50 MB and a tenth of a second.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);

    // ---- Before the application object ----
    // Later start-up steps that must run before QApplication exists go here.

    QApplication app(argc, argv);
    startupMark("QApplication");
    // The standard buttons of message and input boxes in Chinese.
    installQtTranslation();
#ifdef KELVANE_HAVE_WEBENGINE
    // The browser engine, beside the program, is loaded when the first web
    // view opens (the navigation page): its libraries are not mapped before.
    setBrowserBackendFactory(
        browserEngineModuleFactory(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelvane_webengine"))));
#endif
    // Beside the program, whatever the working directory.
    const QIcon icon(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("images/softlogo.png")));
    QApplication::setWindowIcon(icon);
    // Chart text measures the same on every machine with the fonts we ship.
    const QString family = loadBundledFonts();
    if (!family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
    }
    startupMark("fonts");
    watchStartupFirstPaint();
    // Builds the login window, reads the settings, applies the skin, starts
    // the workers; shown only after a successful login.
    MainWindow window;
    // Another start holds the program folder: it said so, and ends here.
    if (window.isStartRefused())
        return 1;
    window.setWindowIcon(icon);
    // The close ends the program. Queued, so a close asked before the event
    // loop runs (or inside a nested one) ends it as soon as it runs.
    QObject::connect(&window, &MainWindow::shutDownFinished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    startupMark("main window built");
    finishStartupTrace();
    return app.exec();
}
