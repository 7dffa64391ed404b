#include <QtTest>
class TestForms : public QObject { Q_OBJECT private slots: void none() {} };
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
