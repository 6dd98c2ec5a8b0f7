#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // No GUI application: a core class that reaches for one fails here rather than in the window.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
