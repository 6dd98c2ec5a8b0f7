// The peer of the start-up benchmark: a bare Qt window, as small as a Qt Widgets program gets.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
