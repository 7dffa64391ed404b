// The Ibar scenario and user records without windows: what their writes store, what they refuse
// inside the write (and leave unchanged), and which stored phone numbers a masked box can show.

#include "EstimationUserStore.h"
#include "IbarScenarioStore.h"
#include "IbarUsersTestKit.h"
#include "PhoneMask.h"
#include "SetupRefusals.h"
#include "WriteRunner.h"
#include "dao/DaoErrors.h"

using namespace ibar_users_test;

namespace {

using Ids = QVector<qint32>;

// Runs a write as the editors do; answers the refusal's number (0 when stored).
long written(const std::function<void()>& write) {
    // A presenter that does nothing keeps refusals from showing messages. It is reset to nullptr
    // afterwards, so other code is not left with it.
    WriteRunner::setReportPresenter([](const ErrorReport&, const AppError&) {});
    WriteRequest request;
    request.write = write;
    // The write runs on the shared workspace, the same path the editors use, so any refusal rolls
    // back what the write had done.
    const WriteResult r = WriteRunner(g_oWorkspace).run(request);
    WriteRunner::setReportPresenter(nullptr);
    return r.error.number();
}

QStringList modeRows(qint32 scenario) {
    return rows(QStringLiteral("SELECT ObservationModeID FROM tblIbarScenarioDefinitions "
                               "WHERE ObservationModeScenarioID = ? ORDER BY 1"),
                {scenario});
}

QString userRow(qint32 user) {
    // Columns come joined by '|', as the comparisons show. A user id matches at most one row, so
    // the ';' join only matters for the empty result given for a missing user.
    return rows(QStringLiteral("SELECT Name, email, PrimaryPhoneNumber, SecondaryPhoneNumber, FaxNumber "
                               "FROM tblUserIDs WHERE UserID = ?"),
                {user})
        .join(QLatin1Char(';'));
}

} // namespace

class TestIbarUsersCore : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::Sandbox> box;

private slots:
    void init() {
        box = std::make_unique<testsupport::Sandbox>();
        // Each test gets a fresh sandbox and survey, so ids restart from the same rows every time.
        openSurvey(*box);
    }
    void cleanup() {
        // Each write, stored or refused, must leave no transaction open.
        QCOMPARE(g_oWorkspace.transactionLevel(), 0);
        closeSurvey();
        box.reset();
    }

    // --- Ibar scenarios ---

    void ibarScenarioRoundTrip() {
        // An unknown scenario (99) gives an empty mode list, not an error, just as a scenario
        // without modes does.
        IbarScenarioStore store(g_oDatabase);
        QCOMPARE(store.modes(1), Ids{3});
        QVERIFY(store.modes(3).isEmpty());
        QVERIFY(store.modes(99).isEmpty());
        QVERIFY(store.namedByEstimate(1));
        QVERIFY(!store.namedByEstimate(2));

        qint32 id = 0;
        // Spaces and quotes in the name are stored as typed. The modes, given as {5, 4}, read back
        // in ascending order because the query sorts them.
        QCOMPARE(written([&] { id = store.add({QStringLiteral("  Shore 'and' boat "), {5, 4}}); }), 0L);
        QCOMPARE(id, 4);
        QCOMPARE(scalar(QStringLiteral(
                            "SELECT Name FROM tblIbarScenarios WHERE InstEff_ObservationModeScenarioID = 4"))
                     .toString(),
                 QStringLiteral("  Shore 'and' boat ")); // as typed
        QCOMPARE(modeRows(4), (QStringList{"4", "5"}));

        // Nothing typed and nothing chosen: a scenario without modes, named by the empty text.
        QCOMPARE(written([&] { id = store.add({QString(), {}}); }), 0L);
        QCOMPARE(scalar(QStringLiteral("SELECT quote(Name) FROM tblIbarScenarios WHERE "
                                       "InstEff_ObservationModeScenarioID = ?"),
                        {id})
                     .toString(),
                 QStringLiteral("''"));
        QVERIFY(modeRows(id).isEmpty());

        // changeModes replaces the whole set of modes; an empty set removes every row.
        QCOMPARE(written([&] { store.changeModes(2, {1, 3, 5}); }), 0L);
        QCOMPARE(modeRows(2), (QStringList{"1", "3", "5"}));
        QCOMPARE(written([&] { store.changeModes(2, {}); }), 0L);
        QVERIFY(modeRows(2).isEmpty());

        // remove deletes the scenario's mode rows together with the scenario.
        QCOMPARE(written([&] { store.remove(4); }), 0L);
        QVERIFY(modeRows(4).isEmpty()); // the rows went with the scenario
        QVERIFY(!scalar(QStringLiteral(
                            "SELECT 1 FROM tblIbarScenarios WHERE InstEff_ObservationModeScenarioID = 4"))
                     .isValid());
    }

    void ibarWritesRefusedInsideTheWrite_data() {
        QTest::addColumn<int>("write"); // 0 change, 1 remove, 2 change of a vanished one, 3 unknown mode
        QTest::addColumn<long>("refusal");
        QTest::newRow("change of a scenario an estimate names") << 0 << SetupRefusals::kUsedByEstimate;
        QTest::newRow("delete of a scenario an estimate names") << 1 << SetupRefusals::kUsedByEstimate;
        QTest::newRow("change of a scenario deleted meanwhile") << 2 << long(dao::err::NoCurrentRecord);
        QTest::newRow("mode deleted meanwhile") << 3 << long(dao::err::RelatedRecordRequired);
    }
    // Each case is refused inside the write and leaves the snapshot unchanged. In case 3, mode 4
    // exists and 999 does not, and even the scenario row is not kept.
    void ibarWritesRefusedInsideTheWrite() {
        QFETCH(int, write);
        QFETCH(long, refusal);
        IbarScenarioStore store(g_oDatabase);
        const QStringList before = snapshot();
        QCOMPARE(written([&] {
                     switch (write) {
                     case 0:
                         store.changeModes(1, {1});
                         break;
                     case 1:
                         store.remove(1);
                         break;
                     case 2:
                         store.changeModes(77, {1});
                         break;
                     default:
                         store.add({QStringLiteral("ghost mode"), {4, 999}});
                         break;
                     }
                 }),
                 refusal);
        QCOMPARE(snapshot(), before);
    }

    void ibarScenarioNumbersStayWithinSixteenBits() {
        // An estimate holds its Ibar scenario's number as a 16-bit integer.
        exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 32766 WHERE name = 'tblIbarScenarios'"));
        IbarScenarioStore store(g_oDatabase);
        qint32 id = 0;
        QCOMPARE(written([&] { id = store.add({QStringLiteral("last"), {3}}); }), 0L);
        QCOMPARE(id, 32767);
        const QStringList before = snapshot();
        // Id 32768 would not fit, so the add is refused as refused input and nothing is stored.
        QCOMPARE(written([&] {
                     store.add({QStringLiteral("one too many"), {3}});
                 }),
                 SetupRefusals::kRefusedInput);
        QCOMPARE(snapshot(), before);
    }

    // --- users ---

    void userRoundTrip() {
        // find gives an empty optional for an unknown user and keeps Null fields as invalid
        // QVariants.
        EstimationUserStore store(g_oDatabase);
        const std::optional<StoredUserContacts> bo = store.find(2);
        QVERIFY(bo);
        QCOMPARE(bo->email.toString(), QStringLiteral("bo@river.example"));
        QCOMPARE(bo->fax.toString(), QStringLiteral("(604)-555-0199"));
        const std::optional<StoredUserContacts> cy = store.find(3);
        QVERIFY(cy && !cy->secondaryPhone.isValid()); // Null stays Null
        QVERIFY(!store.find(99));
        QVERIFY(store.namedByEstimate(1));
        QVERIFY(!store.namedByEstimate(2));

        qint32 id = 0;
        // The name has surrounding spaces and an apostrophe, the email is empty, one phone is
        // partly typed, one holds the mask's empty text, and the fax looks like SQL. All of them
        // come back as text, unchanged.
        const EstimationUser dee{QStringLiteral(" Dee O'Hara "),
                                 {QString(), QStringLiteral("(250)-555-0_0_"), PhoneMask::emptyText(),
                                  QStringLiteral("'); DROP TABLE tblUserIDs; --")}};
        QCOMPARE(written([&] { id = store.add(dee); }), 0L);
        QCOMPARE(id, 4);
        QCOMPARE(userRow(4), QStringLiteral(" Dee O'Hara ||(250)-555-0_0_|(___)-___-____|'); DROP TABLE "
                                            "tblUserIDs; --"));
        QCOMPARE(scalar(QStringLiteral("SELECT quote(email) FROM tblUserIDs WHERE UserID = 4")).toString(),
                 QStringLiteral("''")); // an empty box is the empty text, not Null

        // changeContacts writes the four contact fields only; the name set by add stays.
        const UserContacts changed{QStringLiteral("d.o'hara@river.example"), QStringLiteral("(111)-222-3333"),
                                   QStringLiteral("(444)-555-6666"), PhoneMask::emptyText()};
        QCOMPARE(written([&] { store.changeContacts(4, changed); }), 0L);
        QCOMPARE(userRow(4),
                 QStringLiteral(" Dee O'Hara |d.o'hara@river.example|(111)-222-3333|(444)-555-6666|"
                                "(___)-___-____")); // the name stays

        QCOMPARE(written([&] { store.remove(4); }), 0L);
        QVERIFY(userRow(4).isEmpty());
    }

    void userWritesRefusedInsideTheWrite() {
        EstimationUserStore store(g_oDatabase);
        const QStringList before = snapshot();
        // User 1 is named by an estimate, and user 42 does not exist; neither write changes
        // anything.
        QCOMPARE(written([&] { store.remove(1); }), SetupRefusals::kUsedByEstimate);
        QCOMPARE(written([&] { store.changeContacts(42, {}); }), long(dao::err::NoCurrentRecord));
        QCOMPARE(snapshot(), before);
    }

    // --- the masked number boxes ---

    void phoneMaskFits_data() {
        // Only text laid out as "(ddd)-ddd-dddd", with underscores allowed in digit places as
        // typed, fits. Null, the empty text and every other layout or length do not.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("fits");
        QTest::newRow("whole number") << QVariant(QStringLiteral("(604)-555-0101")) << true;
        QTest::newRow("nothing typed") << QVariant(PhoneMask::emptyText()) << true;
        QTest::newRow("partly typed") << QVariant(QStringLiteral("(60_)-5__-____")) << true;
        QTest::newRow("Null") << QVariant() << false;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << false;
        QTest::newRow("digits only") << QVariant(QStringLiteral("6045550101")) << false;
        QTest::newRow("blank in a digit place") << QVariant(QStringLiteral("(604) 555-0101")) << false;
        QTest::newRow("letter") << QVariant(QStringLiteral("(604)-555-010x")) << false;
        QTest::newRow("one digit more") << QVariant(QStringLiteral("(604)-555-01011")) << false;
        QTest::newRow("another layout") << QVariant(QStringLiteral("604-555-0101-1")) << false;
    }
    void phoneMaskFits() {
        QFETCH(QVariant, stored);
        QFETCH(bool, fits);
        QCOMPARE(PhoneMask::fits(stored), fits);
        // The mask's empty text is the layout with an underscore in every digit place.
        QCOMPARE(PhoneMask::emptyText(), QStringLiteral("(___)-___-____"));
    }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestIbarUsersCore)
#include "tst_ibar_users_core.moc"
