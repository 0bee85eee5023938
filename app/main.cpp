#include "mainwindow.h"

#include "embeddedfonts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // Chart text measures the same on every machine with the fonts we ship.
    const QString family = loadEmbeddedFonts();
    if (!family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
    }
    MainWindow window;
    window.show();
    return app.exec();
}
