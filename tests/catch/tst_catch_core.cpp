#include <QtTest>
class TestCatchCore : public QObject { Q_OBJECT private slots: void none() {} };
QTEST_MAIN(TestCatchCore)
#include "tst_catch_core.moc"
