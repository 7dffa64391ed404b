#include <QtTest>
class TestExplorerGui : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestExplorerGui)
#include "tst_explorer_gui.moc"
