#include <QCoreApplication>

#include <gmock/gmock.h>

// QSerialPort delivers its notifications through the application's event loop.
int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
