// The only translation unit that includes UNO headers: they are generated at build time and
// slow to compile, so everything that talks to the office lives here behind SpreadsheetApp.

#include "UnoSpreadsheetApp.h"

#include "AppError.h"
#include "ColumnFit.h"
#include "OutputFormat.h"
#include "SpreadsheetErrors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <map>
#include <set>
#include <thread>

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/script/ModuleInfo.hpp>
#include <com/sun/star/script/ModuleType.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/script/vba/XVBACompatibility.hpp>
#include <com/sun/star/script/vba/XVBAMacroResolver.hpp>
#include <com/sun/star/script/vba/XVBAModuleInfo.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FilterConnection.hpp>
#include <com/sun/star/sheet/FilterOperator.hpp>
#include <com/sun/star/sheet/TableFilterField.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XDatabaseRange.hpp>
#include <com/sun/star/sheet/XSheetFilterDescriptor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUnnamedDatabaseRanges.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>

namespace sheet {

namespace awt = com::sun::star::awt;
namespace beans = com::sun::star::beans;
namespace bridge = com::sun::star::bridge;
namespace container = com::sun::star::container;
namespace csheet = com::sun::star::sheet;
namespace document = com::sun::star::document;
namespace frame = com::sun::star::frame;
namespace lang = com::sun::star::lang;
namespace script = com::sun::star::script;
namespace table = com::sun::star::table;
namespace text = com::sun::star::text;
namespace uno = com::sun::star::uno;
namespace util = com::sun::star::util;
using rtl::OUString;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace {

OUString ou(const QString& s) {
    return OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), sal_Int32(s.size()));
}
QString qs(const OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

beans::PropertyValue prop(const char* name, const Any& value) {
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

template <class T> Sequence<T> seqOf(std::initializer_list<T> items) {
    Sequence<T> seq(sal_Int32(items.size()));
    T* out = seq.getArray();
    for (const T& item : items)
        *out++ = item;
    return seq;
}

OUString fileUrl(const QString& path) {
    return ou(QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()));
}

// The local end of the bridge: made once and kept to the end of the program on purpose, since
// remote references may still be released while the program ends.
Reference<uno::XComponentContext> localContext(const QString& programDir) {
    static Reference<uno::XComponentContext>* context = [&] {
        // Without it the first release of a remote proxy crashes in the bridge.
        rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"), ou(QStringLiteral("vnd.sun.star.pathname:") +
                                                          programDir + QStringLiteral("/fundamentalrc")));
        return new Reference<uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

// The office reports a failed load or store with an error code ("... failed: 0x507(Error
// Area:Io Class:Access Code:7) at ./sfx2/...cxx:3207"). Its class says what went wrong in terms a
// user can act on; that goes first, the office's own words after it, without the source line.
QString readable(QString message) {
    static const QRegularExpression sourceLine(QStringLiteral(R"( at \./\S+:\d+$)"));
    message.remove(sourceLine);
    static const QRegularExpression code(QStringLiteral(R"(0x([0-9a-fA-F]{3,8})\b)"));
    const QRegularExpressionMatch m = code.match(message);
    if (!m.hasMatch()) return message;
    static const std::map<unsigned, const char*> classes = {
        {3, "The file or folder does not exist"},
        {4, "The file already exists"},
        {5, "Access denied: the folder or the file cannot be written"},
        {6, "The path is not valid"},
        {7, "The file is locked by another program"},
        {9, "There is not enough space on the disk"},
        {11, "The file cannot be read"},
        {12, "The file cannot be written"},
        {15, "The file has a format the office cannot read"},
        {16, "The file cannot be created"},
    };
    const auto known = classes.find((m.captured(1).toUInt(nullptr, 16) >> 8) & 0x1F);
    if (known == classes.end()) return message;
    return QLatin1String(known->second) + QStringLiteral(" (LibreOffice: ") + message + QLatin1Char(')');
}

// Whether the process has ended: no longer there, or a zombie nobody has reaped yet (a
// detached process's parent may be a container's init that never reaps).
bool processGone(qint64 pid) {
    if (::kill(pid_t(pid), 0) != 0) return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

[[noreturn]] void raise(long number, const char* what, const QString& description) {
    throw AppError(number, QStringLiteral("Spreadsheet.") + QLatin1String(what), description);
}

QString loadedFilter(const Reference<frame::XModel>& m) {
    if (!m.is()) return QString();
    const Sequence<beans::PropertyValue> args = m->getArgs();
    for (sal_Int32 i = 0; i < args.getLength(); ++i)
        if (args[i].Name == "FilterName") {
            OUString name;
            args[i].Value >>= name;
            return qs(name);
        }
    return QString();
}

// The office's own and Excel's file formats; not the text, web page and database imports
// that also end up as spreadsheets.
bool isWorkbookFilter(const QString& filter) {
    static const char* const prefixes[] = {"MS Excel",
                                           "Calc MS Excel",
                                           "Calc Office Open XML",
                                           "calc8",
                                           "StarOffice XML (Calc)",
                                           "calc_StarOffice_XML_Calc_Template",
                                           "OpenDocument Spreadsheet Flat XML"};
    for (const char* prefix : prefixes)
        if (filter.startsWith(QLatin1String(prefix))) return true;
    return false;
}

// Filter operators of an Excel-style criterion, longest prefixes first.
struct CriterionOperator {
    const char* prefix;
    csheet::FilterOperator op;
};
const CriterionOperator kOperators[] = {
    {"<>", csheet::FilterOperator_NOT_EQUAL},  {">=", csheet::FilterOperator_GREATER_EQUAL},
    {"<=", csheet::FilterOperator_LESS_EQUAL}, {"=", csheet::FilterOperator_EQUAL},
    {">", csheet::FilterOperator_GREATER},     {"<", csheet::FilterOperator_LESS},
};

} // namespace

struct UnoSpreadsheetApp::Impl {
    explicit Impl(OfficeOptions options) : launcher(std::move(options)) {}

    OfficeLauncher launcher;
    Reference<uno::XComponentContext> remote;
    Reference<frame::XDesktop2> desktop;
    std::map<WorkbookId, Reference<frame::XModel>> books;
    WorkbookId nextId = 1;
    qint64 lastStartMs = 0;
    bool launched = false;                                 // the last start() launched the office
    bool visible = false;                                  // whether the office we talk to has windows
    std::map<WorkbookId, std::pair<int, int>> pendingZoom; // sheet and percent, until shown
    std::set<WorkbookId> blankBooks;                       // made without a template

    void dropConnection() {
        books.clear();
        pendingZoom.clear();
        blankBooks.clear();
        desktop.clear();
        remote.clear();
    }

    bool officeAnswers() {
        try {
            return desktop.is() && desktop->getComponents().is();
        } catch (const uno::Exception&) {
            return false;
        }
    }

    void forgetClosedBooks() {
        for (auto it = books.begin(); it != books.end();) {
            bool open = false;
            try {
                if (it->second.is()) {
                    it->second->getURL(); // a closed document's model answers only with DisposedException
                    open = true;
                }
            } catch (const uno::Exception&) {
            }
            it = open ? std::next(it) : books.erase(it);
        }
    }

    bool tryConnect() {
        try {
            Reference<bridge::XUnoUrlResolver> resolver =
                bridge::UnoUrlResolver::create(localContext(launcher.programDir()));
            Reference<uno::XComponentContext> ctx(resolver->resolve(ou(launcher.connectString())),
                                                  UNO_QUERY_THROW);
            Reference<frame::XDesktop2> desk = frame::Desktop::create(ctx);
            remote = ctx;
            desktop = desk;
            return true;
        } catch (const uno::Exception&) {
            return false;
        }
    }

    // Runs one call into the office and turns its exceptions into the layer's errors.
    template <class F> auto call(const char* what, F&& f) -> decltype(f()) {
        if (!desktop.is()) raise(err::OfficeUnavailable, what, QStringLiteral("The office is not running."));
        try {
            return f();
        } catch (const AppError&) {
            throw;
        } catch (const lang::DisposedException& e) {
            // Either the office is gone, or only the document is (the user closed its window).
            if (officeAnswers()) {
                forgetClosedBooks();
                raise(err::OfficeError, what,
                      QStringLiteral("The workbook has been closed. ") + qs(e.Message));
            }
            dropConnection();
            raise(err::OfficeUnavailable, what,
                  QStringLiteral("The office no longer answers. ") + qs(e.Message));
        } catch (const container::NoSuchElementException& e) {
            raise(err::SubscriptOutOfRange, what, qs(e.Message));
        } catch (const uno::Exception& e) {
            raise(err::OfficeError, what, readable(qs(e.Message)));
        }
    }

    Reference<frame::XModel> model(WorkbookId book, const char* what) {
        auto it = books.find(book);
        if (it == books.end() || !it->second.is())
            raise(err::OfficeError, what, QStringLiteral("The workbook is not open."));
        return it->second;
    }
    Reference<csheet::XSpreadsheetDocument> document(WorkbookId book, const char* what) {
        Reference<csheet::XSpreadsheetDocument> doc(model(book, what), UNO_QUERY);
        if (!doc.is()) raise(err::OfficeError, what, QStringLiteral("The document is not a workbook."));
        return doc;
    }
    Reference<container::XIndexAccess> sheets(WorkbookId book, const char* what) {
        return Reference<container::XIndexAccess>(document(book, what)->getSheets(), UNO_QUERY_THROW);
    }
    Reference<csheet::XSpreadsheet> sheetAt(WorkbookId book, int index, const char* what) {
        Reference<container::XIndexAccess> all = sheets(book, what);
        if (index < 1 || index > all->getCount())
            raise(err::SubscriptOutOfRange, what, QStringLiteral("There is no sheet %1.").arg(index));
        return Reference<csheet::XSpreadsheet>(all->getByIndex(index - 1), UNO_QUERY_THROW);
    }
    Reference<table::XCell> cellAt(WorkbookId book, int sheet, int row, int column, const char* what) {
        if (row < 1 || column < 1)
            raise(err::OfficeError, what, QStringLiteral("Rows and columns count from 1."));
        return sheetAt(book, sheet, what)->getCellByPosition(column - 1, row - 1);
    }
    Reference<beans::XPropertySet> columnProps(WorkbookId book, int sheet, int column, const char* what) {
        Reference<table::XColumnRowRange> range(sheetAt(book, sheet, what), UNO_QUERY_THROW);
        Reference<container::XIndexAccess> columns(range->getColumns(), UNO_QUERY_THROW);
        return Reference<beans::XPropertySet>(columns->getByIndex(column - 1), UNO_QUERY_THROW);
    }
    Reference<csheet::XSpreadsheetView> view(WorkbookId book, const char* what) {
        return Reference<csheet::XSpreadsheetView>(model(book, what)->getCurrentController(), UNO_QUERY);
    }

    WorkbookId remember(const Reference<frame::XModel>& m) {
        for (const auto& [id, known] : books)
            if (known == m) return id;
        books[nextId] = m;
        return nextId++;
    }

    void closeModel(const Reference<frame::XModel>& m) {
        try {
            Reference<util::XCloseable> closeable(m, UNO_QUERY);
            if (closeable.is())
                closeable->close(true);
            else
                Reference<lang::XComponent>(m, UNO_QUERY_THROW)->dispose();
        } catch (const lang::DisposedException&) {
            // already gone
        }
    }

    WorkbookId load(const QString& path, bool asTemplate, const char* what) {
        return call(what, [&] {
            Sequence<beans::PropertyValue> args =
                seqOf({prop("Hidden", Any(true)), prop("AsTemplate", Any(asTemplate)),
                       prop("MacroExecutionMode", Any(document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN))});
            const OUString url = path.isEmpty() ? OUString("private:factory/scalc") : fileUrl(path);
            Reference<frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            Reference<lang::XComponent> component = loader->loadComponentFromURL(url, "_blank", 0, args);
            Reference<frame::XModel> m(component, UNO_QUERY);
            Reference<csheet::XSpreadsheetDocument> doc(component, UNO_QUERY);
            if (!doc.is() || (!path.isEmpty() && !isWorkbookFilter(loadedFilter(m)))) {
                // Type detection opens whatever it recognises: a damaged .xls comes in as
                // imported text, which is no template and no workbook of ours.
                if (m.is()) closeModel(m);
                raise(err::OfficeError, what,
                      QStringLiteral("'%1' is not a workbook the office can read.").arg(path));
            }
            return remember(m);
        });
    }

    sal_Int32 numberFormat(WorkbookId book, const QString& code, const char* what) {
        Reference<util::XNumberFormatsSupplier> supplier(model(book, what), UNO_QUERY_THROW);
        Reference<util::XNumberFormats> formats = supplier->getNumberFormats();
        const lang::Locale locale(OUString("en"), OUString("US"), OUString());
        sal_Int32 key = formats->queryKey(ou(code), locale, false);
        if (key == -1) key = formats->addNew(ou(code), locale);
        return key;
    }

    QDate nullDate(WorkbookId book, const char* what) {
        util::Date d;
        Reference<beans::XPropertySet>(model(book, what), UNO_QUERY_THROW)->getPropertyValue("NullDate") >>=
            d;
        const QDate date(d.Year, d.Month, d.Day);
        return date.isValid() ? date : QDate(1899, 12, 30);
    }

    static double serial(const QDateTime& value, const QDate& zero) {
        return double(zero.daysTo(value.date())) + double(value.time().msecsSinceStartOfDay()) / 86400000.0;
    }

    static QString dateFormat(const QDateTime& value) {
        switch (dateDetail(value)) {
        case DateDetail::Second:
            return QStringLiteral("DD-MM-YYYY HH:MM:SS");
        case DateDetail::Minute:
            return QStringLiteral("DD-MM-YYYY HH:MM");
        case DateDetail::Day:
            break;
        }
        return QStringLiteral("DD-MM-YYYY");
    }
};

UnoSpreadsheetApp::UnoSpreadsheetApp(OfficeOptions options) : d(std::make_unique<Impl>(std::move(options))) {}

UnoSpreadsheetApp::~UnoSpreadsheetApp() = default;

const OfficeLauncher& UnoSpreadsheetApp::launcher() const {
    return d->launcher;
}
qint64 UnoSpreadsheetApp::lastStartMs() const {
    return d->lastStartMs;
}
bool UnoSpreadsheetApp::launchedOffice() const {
    return d->launched;
}
bool UnoSpreadsheetApp::isVisibleMode() const {
    return d->visible;
}

void UnoSpreadsheetApp::start() {
    // When the office goes away (the user quit it), the bridge's next write to the pipe would
    // end this program with SIGPIPE. Ignored, the write fails and the call reports 462. Set at
    // every start, since test harnesses install their own handler for it.
    std::signal(SIGPIPE, SIG_IGN);
    if (isRunning()) return;
    d->launched = false;
    QElapsedTimer clock;
    clock.start();
    // An office left open for the user by an earlier run answers on the same pipe. It may have
    // been started headless (no display then), whatever this start would choose. As long as an
    // office serving the pipe runs, it is asked again rather than another one started: one still
    // starting (begun by the other program, or by an earlier run) answers only once it is up, and
    // on a busy machine a running office was seen to drop a new connection during its first call.
    // Another start would only hand our request to that office and end, and the office would then
    // be taken for this start's own, to be quit when the run ends.
    //
    // Bounded, but not by the clock: on a busy machine a start takes many times as long as on an
    // idle one, and is waited for as long as the office works at it (uses the processor). An
    // office that cannot come up (a broken profile, a missing display) ends, or stops doing
    // anything (a dialog nobody sees), and must not hang us: once none of its processes is left,
    // a last few tries cover an office that handed our request to one already running and then
    // ended; one that has done nothing for startTimeoutMs is ended.
    // The office answers some 200 ms after its start; asked often, the answer is seen at once.
    qint64 pid = 0; // the process that waits for the office this start launched
    qint64 goneAt = -1;
    qint64 used = -1;
    qint64 workedAt = 0;
    qint64 lookedAt = -1;
    for (;;) {
        if (d->tryConnect()) {
            d->launched = pid != 0;
            d->lastStartMs = pid != 0 ? clock.elapsed() : 0;
            d->visible = pid != 0 ? d->launcher.visible() : !d->launcher.runningHeadless();
            return;
        }
        // The processes are looked at less often than the pipe: that takes a look at every
        // process of the machine.
        if (lookedAt < 0 || clock.elapsed() - lookedAt >= 100) {
            lookedAt = clock.elapsed();
            const QList<qint64> office = d->launcher.officeProcesses();
            if (office.isEmpty() && pid == 0) {
                pid = d->launcher.launch();
                if (pid == 0)
                    raise(err::OfficeUnavailable, "start",
                          QStringLiteral("The office could not be started from '%1'.")
                              .arg(d->launcher.programDir()));
                continue;
            }
            if (pid != 0 && goneAt < 0 && processGone(pid)) goneAt = clock.elapsed();
            if (goneAt >= 0 && clock.elapsed() - goneAt > 1000) {
                d->launcher.kill();
                raise(err::OfficeUnavailable, "start",
                      QStringLiteral("The office ended while starting, without answering (%1/soffice.bin).")
                          .arg(d->launcher.programDir()));
            }
            const qint64 now = OfficeLauncher::processorTimeMs(office);
            if (now != used) {
                used = now;
                workedAt = clock.elapsed();
            } else if (clock.elapsed() - workedAt > d->launcher.startTimeoutMs()) {
                d->launcher.kill();
                raise(err::OfficeUnavailable, "start",
                      QStringLiteral("The office did not answer, and has done nothing for %1 seconds.")
                          .arg(d->launcher.startTimeoutMs() / 1000));
            }
        }
        QThread::msleep(10);
    }
}

bool UnoSpreadsheetApp::isRunning() {
    if (!d->desktop.is()) return false;
    try {
        d->desktop->getComponents();
        return true;
    } catch (const uno::Exception&) {
        // The user closed the office, or it died: forget everything we held of it.
        d->dropConnection();
        return false;
    }
}

QList<WorkbookId> UnoSpreadsheetApp::workbooks() {
    return d->call("workbooks", [&] {
        std::map<WorkbookId, Reference<frame::XModel>> open;
        Reference<container::XEnumeration> e = d->desktop->getComponents()->createEnumeration();
        while (e->hasMoreElements()) {
            Reference<frame::XModel> m(e->nextElement(), UNO_QUERY);
            if (!m.is()) continue; // the start centre and other windows without a document
            const WorkbookId id = d->remember(m);
            open[id] = m;
        }
        d->books = open; // documents closed by the user are no longer ours to address
        QList<WorkbookId> ids;
        for (const auto& entry : open)
            ids << entry.first;
        return ids;
    });
}

void UnoSpreadsheetApp::quit() {
    if (d->desktop.is()) {
        try {
            Reference<container::XEnumeration> e = d->desktop->getComponents()->createEnumeration();
            std::vector<Reference<frame::XModel>> models;
            while (e->hasMoreElements()) {
                Reference<frame::XModel> m(e->nextElement(), UNO_QUERY);
                if (m.is()) models.push_back(m);
            }
            for (const auto& m : models)
                d->closeModel(m);
            d->desktop->terminate();
        } catch (const uno::Exception&) {
            // the bridge goes down while the office ends
        }
    }
    d->dropConnection();
    if (!d->launcher.waitUntilGone(10000)) d->launcher.kill();
}

WorkbookId UnoSpreadsheetApp::createWorkbook(const QString& templatePath) {
    const WorkbookId book = d->load(templatePath, true, "createWorkbook");
    // A new workbook is filled by program, often with tens of thousands of cells, which the
    // office would otherwise also copy for an undo nobody can ask for (the workbook is shown,
    // if at all, opened afresh from its file).
    try {
        Reference<beans::XPropertySet>(d->model(book, "createWorkbook"), UNO_QUERY_THROW)
            ->setPropertyValue("IsUndoEnabled", Any(false));
    } catch (const uno::Exception&) {
    }
    if (templatePath.isEmpty()) d->blankBooks.insert(book);
    return book;
}

WorkbookId UnoSpreadsheetApp::openWorkbook(const QString& path) {
    return d->load(path, false, "openWorkbook");
}

void UnoSpreadsheetApp::saveAs(WorkbookId book, const QString& path) {
    d->call("saveAs", [&] {
        // The office would make a missing folder; the user's program never did, so say no here.
        if (!QFileInfo(path).absoluteDir().exists())
            raise(err::OfficeError, "saveAs", QStringLiteral("The folder of '%1' does not exist.").arg(path));
        Reference<frame::XStorable> storable(d->model(book, "saveAs"), UNO_QUERY_THROW);
        storable->storeAsURL(fileUrl(path),
                             seqOf({prop("FilterName", Any(ou(OutputFormat::filterName(path)))),
                                    prop("Overwrite", Any(true))}));
    });
}

void UnoSpreadsheetApp::save(WorkbookId book) {
    d->call("save", [&] { Reference<frame::XStorable>(d->model(book, "save"), UNO_QUERY_THROW)->store(); });
}

void UnoSpreadsheetApp::close(WorkbookId book) {
    d->call("close", [&] {
        Reference<frame::XModel> m = d->model(book, "close");
        d->books.erase(book);
        d->pendingZoom.erase(book);
        d->blankBooks.erase(book);
        d->closeModel(m);
    });
}

QString UnoSpreadsheetApp::workbookPath(WorkbookId book) {
    return d->call("workbookPath", [&] {
        const QString url = qs(d->model(book, "workbookPath")->getURL());
        return url.isEmpty() ? QString() : QUrl(url).toLocalFile();
    });
}

void UnoSpreadsheetApp::showWorkbook(WorkbookId book, int sheetIndex) {
    d->call("showWorkbook", [&] {
        Reference<frame::XController> controller = d->model(book, "showWorkbook")->getCurrentController();
        // Only a windowed office may show it: making the window of a hidden document visible
        // in a headless office brings the whole office down.
        if (d->visible && controller.is() && controller->getFrame().is()) {
            Reference<awt::XWindow> window = controller->getFrame()->getContainerWindow();
            if (window.is()) window->setVisible(true);
            controller->getFrame()->activate();
            auto zoom = d->pendingZoom.find(book);
            if (zoom != d->pendingZoom.end()) {
                activateSheet(book, zoom->second.first);
                Reference<beans::XPropertySet>(controller, UNO_QUERY_THROW)
                    ->setPropertyValue("ZoomValue", Any(sal_Int16(zoom->second.second)));
                d->pendingZoom.erase(zoom);
            }
        }
        if (sheetIndex >= 1) activateSheet(book, sheetIndex);
    });
}

void UnoSpreadsheetApp::runMacro(WorkbookId book, const QString& macroName) {
    d->call("runMacro", [&] {
        Reference<frame::XModel> m = d->model(book, "runMacro");
        Reference<document::XEmbeddedScripts> scripts(m, UNO_QUERY_THROW);
        Reference<script::vba::XVBACompatibility> vba(scripts->getBasicLibraries(), UNO_QUERY);
        OUString url;
        if (vba.is() && vba->getVBACompatibilityMode()) {
            // Resolves a name the way the spreadsheet program's own Run does ("Macro",
            // "Module.Macro", "'Book.xls'!Macro"); an unknown name throws.
            Sequence<Any> args = seqOf({Any(m), Any(vba->getProjectName())});
            Reference<script::vba::XVBAMacroResolver> resolver(
                d->remote->getServiceManager()->createInstanceWithArgumentsAndContext(
                    "com.sun.star.script.vba.VBAMacroResolver", args, d->remote),
                UNO_QUERY_THROW);
            url = resolver->resolveVBAMacroToScriptURL(ou(macroName));
        } else {
            // A Basic macro in an OpenDocument template: "Library.Module.Macro", "Module.Macro"
            // or a macro name looked up in the document's modules.
            QStringList parts = macroName.split(QLatin1Char('.'));
            Reference<script::XLibraryContainer> libraries(scripts->getBasicLibraries(), UNO_QUERY_THROW);
            if (parts.size() == 1) {
                const QRegularExpression declared(
                    QStringLiteral(R"(^\s*(public\s+|private\s+)?(sub|function)\s+%1\b)")
                        .arg(QRegularExpression::escape(macroName)),
                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
                for (const OUString& lib : libraries->getElementNames()) {
                    if (!libraries->isLibraryLoaded(lib)) libraries->loadLibrary(lib);
                    Reference<container::XNameAccess> modules(libraries->getByName(lib), UNO_QUERY_THROW);
                    for (const OUString& module : modules->getElementNames()) {
                        OUString source;
                        modules->getByName(module) >>= source;
                        if (declared.match(qs(source)).hasMatch()) {
                            parts = QStringList{qs(lib), qs(module), macroName};
                            break;
                        }
                    }
                    if (parts.size() == 3) break;
                }
                if (parts.size() == 1)
                    raise(err::OfficeError, "runMacro",
                          QStringLiteral("The macro '%1' cannot be found.").arg(macroName));
            } else if (parts.size() == 2) {
                parts.prepend(QStringLiteral("Standard"));
            }
            url = ou(QStringLiteral("vnd.sun.star.script:%1?language=Basic&location=document")
                         .arg(parts.join('.')));
        }
        Reference<script::provider::XScriptProviderSupplier> supplier(m, UNO_QUERY_THROW);
        Reference<script::provider::XScript> script = supplier->getScriptProvider()->getScript(url);
        Sequence<sal_Int16> outIndexes;
        Sequence<Any> outValues;
        script->invoke(Sequence<Any>(), outIndexes, outValues);
    });
}

void UnoSpreadsheetApp::addMacroModule(WorkbookId book, const QString& moduleName, const QString& source) {
    d->call("addMacroModule", [&] {
        // Kept as a VBA project, the only form the office writes into .xls files (plain Basic
        // libraries are dropped silently when saving to an Excel format).
        Reference<document::XEmbeddedScripts> scripts(d->model(book, "addMacroModule"), UNO_QUERY_THROW);
        Reference<script::XLibraryContainer> libraries(scripts->getBasicLibraries(), UNO_QUERY_THROW);
        Reference<script::vba::XVBACompatibility> vba(libraries, UNO_QUERY_THROW);
        vba->setVBACompatibilityMode(true);
        if (vba->getProjectName().isEmpty()) vba->setProjectName("VBAProject");
        const OUString project = vba->getProjectName();
        if (!libraries->hasByName(project)) libraries->createLibrary(project);
        if (!libraries->isLibraryLoaded(project)) libraries->loadLibrary(project);
        Reference<container::XNameContainer> modules(libraries->getByName(project), UNO_QUERY_THROW);
        const QString text =
            QStringLiteral("Rem Attribute VBA_ModuleType=VBAModule\nOption VBASupport 1\n") + source;
        modules->insertByName(ou(moduleName), Any(ou(text)));
        Reference<script::vba::XVBAModuleInfo> info(modules, UNO_QUERY_THROW);
        script::ModuleInfo moduleInfo;
        moduleInfo.ModuleType = script::ModuleType::NORMAL;
        info->insertModuleInfo(ou(moduleName), moduleInfo);
    });
}

int UnoSpreadsheetApp::sheetCount(WorkbookId book) {
    return d->call("sheetCount", [&] { return int(d->sheets(book, "sheetCount")->getCount()); });
}

QString UnoSpreadsheetApp::sheetName(WorkbookId book, int sheet) {
    return d->call("sheetName", [&] {
        return qs(
            Reference<container::XNamed>(d->sheetAt(book, sheet, "sheetName"), UNO_QUERY_THROW)->getName());
    });
}

int UnoSpreadsheetApp::sheetIndex(WorkbookId book, const QString& name) {
    return d->call("sheetIndex", [&] {
        Reference<container::XIndexAccess> all = d->sheets(book, "sheetIndex");
        for (sal_Int32 i = 0; i < all->getCount(); ++i) {
            Reference<container::XNamed> named(all->getByIndex(i), UNO_QUERY_THROW);
            if (qs(named->getName()).compare(name, Qt::CaseInsensitive) == 0) return int(i) + 1;
        }
        raise(err::SubscriptOutOfRange, "sheetIndex",
              QStringLiteral("There is no sheet named '%1'.").arg(name));
    });
}

void UnoSpreadsheetApp::renameSheet(WorkbookId book, int sheet, const QString& name) {
    d->call("renameSheet", [&] {
        Reference<container::XNamed>(d->sheetAt(book, sheet, "renameSheet"), UNO_QUERY_THROW)
            ->setName(ou(name));
    });
}

void UnoSpreadsheetApp::insertSheet(WorkbookId book, int beforeIndex, const QString& name) {
    d->call("insertSheet", [&] {
        Reference<container::XIndexAccess> all = d->sheets(book, "insertSheet");
        for (sal_Int32 i = 0; i < all->getCount(); ++i)
            if (qs(Reference<container::XNamed>(all->getByIndex(i), UNO_QUERY_THROW)->getName())
                    .compare(name, Qt::CaseInsensitive) == 0)
                raise(err::OfficeError, "insertSheet",
                      QStringLiteral("A sheet named '%1' already exists.").arg(name));
        const sal_Int16 position = sal_Int16(std::clamp<int>(beforeIndex - 1, 0, int(all->getCount())));
        d->document(book, "insertSheet")->getSheets()->insertNewByName(ou(name), position);
    });
}

void UnoSpreadsheetApp::activateSheet(WorkbookId book, int sheet) {
    d->call("activateSheet", [&] {
        Reference<csheet::XSpreadsheet> target = d->sheetAt(book, sheet, "activateSheet");
        Reference<csheet::XSpreadsheetView> v = d->view(book, "activateSheet");
        if (v.is()) v->setActiveSheet(target);
    });
}

int UnoSpreadsheetApp::activeSheet(WorkbookId book) {
    return d->call("activeSheet", [&] {
        Reference<csheet::XSpreadsheetView> v = d->view(book, "activeSheet");
        if (!v.is()) return 1;
        return sheetIndex(book,
                          qs(Reference<container::XNamed>(v->getActiveSheet(), UNO_QUERY_THROW)->getName()));
    });
}

void UnoSpreadsheetApp::protectSheet(WorkbookId book, int sheet) {
    d->call("protectSheet", [&] {
        Reference<util::XProtectable>(d->sheetAt(book, sheet, "protectSheet"), UNO_QUERY_THROW)
            ->protect(OUString());
    });
}

bool UnoSpreadsheetApp::isSheetProtected(WorkbookId book, int sheet) {
    return d->call("isSheetProtected", [&] {
        return bool(
            Reference<util::XProtectable>(d->sheetAt(book, sheet, "isSheetProtected"), UNO_QUERY_THROW)
                ->isProtected());
    });
}

void UnoSpreadsheetApp::setZoom(WorkbookId book, int percent) {
    d->call("setZoom", [&] {
        Reference<beans::XPropertySet> v(d->model(book, "setZoom")->getCurrentController(), UNO_QUERY);
        if (v.is()) v->setPropertyValue("ZoomValue", Any(sal_Int16(percent)));
        // A hidden window keeps no zoom; it is set again when the workbook is shown.
        d->pendingZoom[book] = {activeSheet(book), percent};
    });
}

namespace {

// Whether the office may give the text a row taller than the standard one: a line break, or a
// letter of a script whose font the office chooses apart from the Latin one (Asian and complex
// scripts begin at Hebrew).
bool mayNeedTallerRow(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x0590 || c == QLatin1Char('\n') || c == QLatin1Char('\r')) return true;
    return false;
}

// One part of a block, converted to what the office takes, and what the conversion learnt.
struct ConvertedRows {
    Sequence<Sequence<Any>> data;
    std::vector<QString> columnFormat; // the longest date format each column needs
    std::vector<bool> other;           // the column holds values other than dates
    std::vector<sal_Int32> tallRows;   // rows (within the block) that may need a taller row
};

ConvertedRows convertRows(const Block& block, size_t first, size_t last, sal_Int32 columns, const QDate& zero,
                          double (*serial)(const QDateTime&, const QDate&),
                          QString (*dateFormat)(const QDateTime&)) {
    ConvertedRows result;
    result.columnFormat.resize(size_t(columns));
    result.other.resize(size_t(columns), false);
    result.data.realloc(sal_Int32(last - first));
    Sequence<Any>* outRows = result.data.getArray();
    for (size_t r = first; r < last; ++r) {
        const auto& values = block[r];
        Sequence<Any> line(columns);
        Any* out = line.getArray();
        bool tall = false;
        for (sal_Int32 c = 0; c < columns; ++c) {
            const size_t k = size_t(c);
            const QVariant& v = k < values.size() ? values[k] : QVariant();
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                out[c] <<= OUString(); // a void value would show as #N/A; empty text is an empty cell
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                const QDateTime when = v.toDateTime();
                out[c] <<= serial(when, zero);
                const QString format = dateFormat(when);
                if (format.size() > result.columnFormat[k].size()) result.columnFormat[k] = format;
                break;
            }
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Bool:
                out[c] <<= v.toDouble();
                result.other[k] = true;
                break;
            default: {
                const QString text = v.toString();
                tall = tall || mayNeedTallerRow(text);
                out[c] <<= ou(text);
                result.other[k] = true;
                break;
            }
            }
        }
        outRows[r - first] = line;
        if (tall) result.tallRows.push_back(sal_Int32(r));
    }
    return result;
}

} // namespace

void UnoSpreadsheetApp::writeBlock(WorkbookId book, int sheet, int row, int column, const Block& block) {
    if (block.empty() || block.front().empty()) return;
    d->call("writeBlock", [&] {
        const sal_Int32 rows = sal_Int32(block.size());
        const sal_Int32 columns = sal_Int32(block.front().size());
        const QDate zero = d->nullDate(book, "writeBlock");
        Reference<csheet::XSpreadsheet> target = d->sheetAt(book, sheet, "writeBlock");
        auto rangeData = [&](sal_Int32 first, sal_Int32 count) {
            return Reference<csheet::XCellRangeData>(
                target->getCellRangeByPosition(column - 1, row - 1 + first, column - 1 + columns - 1,
                                               row - 1 + first + count - 1),
                UNO_QUERY_THROW);
        };

        // A long block goes in as several parts, each converted and sent by a thread of its own:
        // while the office puts one part into the sheet, the next is converted here and read
        // there. The parts are disjoint ranges, so the order they arrive in makes no difference.
        const sal_Int32 parts = std::clamp<sal_Int32>(rows / 8192, 1, 4);
        const sal_Int32 perPart = (rows + parts - 1) / parts;
        std::vector<Reference<csheet::XCellRangeData>> ranges;
        for (sal_Int32 p = 0; p < parts; ++p)
            ranges.push_back(rangeData(p * perPart, std::min(perPart, rows - p * perPart)));

        // The office fits every written row's height to its contents, which costs it nearly as
        // much as taking the values. In a workbook made blank, every row holds the standard font
        // and keeps the standard height, unless a text has several lines or letters of a script
        // drawn with another font: the office is spared the fitting, and only those rows are
        // written again with it. A template may format its cells otherwise, so its rows are fitted
        // as ever.
        Reference<beans::XPropertySet> model(d->model(book, "writeBlock"), UNO_QUERY_THROW);
        const bool blank = d->blankBooks.count(book) > 0 && rows >= 256; // a few rows are fitted at once
        if (blank) model->setPropertyValue("IsAdjustHeightEnabled", Any(false));
        struct HeightsAgain {
            Reference<beans::XPropertySet> model;
            ~HeightsAgain() {
                if (!model.is()) return;
                try {
                    model->setPropertyValue("IsAdjustHeightEnabled", Any(true));
                } catch (const uno::Exception&) {
                }
            }
        } heightsAgain{blank ? model : Reference<beans::XPropertySet>()};

        std::vector<ConvertedRows> converted(static_cast<size_t>(parts));
        std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
        auto runPart = [&](sal_Int32 p) {
            try {
                const size_t first = size_t(p * perPart);
                const size_t last = std::min(size_t(rows), first + size_t(perPart));
                converted[size_t(p)] =
                    convertRows(block, first, last, columns, zero, &Impl::serial, &Impl::dateFormat);
                ranges[size_t(p)]->setDataArray(converted[size_t(p)].data);
            } catch (...) {
                failures[size_t(p)] = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        for (sal_Int32 p = 1; p < parts; ++p)
            threads.emplace_back(runPart, p);
        runPart(0);
        for (std::thread& t : threads)
            t.join();
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);

        // Dates go in as numbers; the columns that hold them get a date format afterwards, the
        // longest one any of their values needs (with time, with seconds).
        std::vector<QString> columnFormat(static_cast<size_t>(columns));
        std::vector<bool> mixed(static_cast<size_t>(columns), false); // dates beside other values
        std::vector<sal_Int32> tallRows;
        for (size_t k = 0; k < size_t(columns); ++k) {
            bool other = false;
            for (const ConvertedRows& part : converted) {
                if (part.columnFormat[k].size() > columnFormat[k].size())
                    columnFormat[k] = part.columnFormat[k];
                other = other || part.other[k];
            }
            mixed[k] = other && !columnFormat[k].isEmpty();
        }
        for (const ConvertedRows& part : converted)
            tallRows.insert(tallRows.end(), part.tallRows.begin(), part.tallRows.end());

        for (sal_Int32 c = 0; c < columns; ++c) {
            if (columnFormat[size_t(c)].isEmpty()) continue;
            const sal_Int32 key = d->numberFormat(book, columnFormat[size_t(c)], "writeBlock");
            if (!mixed[size_t(c)]) {
                Reference<beans::XPropertySet>(target->getCellRangeByPosition(column - 1 + c, row - 1,
                                                                              column - 1 + c,
                                                                              row - 1 + rows - 1),
                                               UNO_QUERY_THROW)
                    ->setPropertyValue("NumberFormat", Any(key));
                continue;
            }
            // A column of dates and other values: only the date cells get the format.
            for (sal_Int32 r = 0; r < rows; ++r) {
                const auto& values = block[size_t(r)];
                if (size_t(c) >= values.size()) continue;
                const int type = values[size_t(c)].typeId();
                if (type != QMetaType::QDate && type != QMetaType::QDateTime) continue;
                Reference<beans::XPropertySet>(target->getCellByPosition(column - 1 + c, row - 1 + r),
                                               UNO_QUERY_THROW)
                    ->setPropertyValue("NumberFormat", Any(key));
            }
        }

        if (blank) {
            model->setPropertyValue("IsAdjustHeightEnabled", Any(true));
            heightsAgain.model.clear();
            for (sal_Int32 r : tallRows) {
                const ConvertedRows& part = converted[size_t(r / perPart)];
                rangeData(r, 1)->setDataArray(
                    Sequence<Sequence<Any>>(&part.data[r - r / perPart * perPart], 1));
            }
        }
    });
}

void UnoSpreadsheetApp::clearContents(WorkbookId book, int sheet, int row, int column, int lastRow,
                                      int lastColumn) {
    d->call("clearContents", [&] {
        if (row < 1 || column < 1 || lastRow < row || lastColumn < column)
            raise(err::OfficeError, "clearContents", QStringLiteral("Rows and columns count from 1."));
        const sal_Int16 contents = csheet::CellFlags::VALUE | csheet::CellFlags::DATETIME |
                                   csheet::CellFlags::STRING | csheet::CellFlags::FORMULA;
        Reference<table::XCellRange> range =
            d->sheetAt(book, sheet, "clearContents")
                ->getCellRangeByPosition(column - 1, row - 1, lastColumn - 1, lastRow - 1);
        // Clearing refits the heights of all the rows, which over a range the size of a long
        // report takes the office a while even when there is nothing to clear.
        Reference<container::XIndexAccess> filled(
            Reference<csheet::XCellRangesQuery>(range, UNO_QUERY_THROW)->queryContentCells(contents),
            UNO_QUERY_THROW);
        if (filled->getCount() == 0) return;
        Reference<csheet::XSheetOperation>(range, UNO_QUERY_THROW)->clearContents(contents);
    });
}

void UnoSpreadsheetApp::setCellText(WorkbookId book, int sheet, int row, int column, const QString& text) {
    d->call("setCellText", [&] {
        Reference<text::XText>(d->cellAt(book, sheet, row, column, "setCellText"), UNO_QUERY_THROW)
            ->setString(ou(text));
    });
}

void UnoSpreadsheetApp::setCellDate(WorkbookId book, int sheet, int row, int column, const QDateTime& value) {
    d->call("setCellDate", [&] {
        Reference<table::XCell> cell = d->cellAt(book, sheet, row, column, "setCellDate");
        cell->setValue(Impl::serial(value, d->nullDate(book, "setCellDate")));
        Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)
            ->setPropertyValue("NumberFormat",
                               Any(d->numberFormat(book, Impl::dateFormat(value), "setCellDate")));
    });
}

void UnoSpreadsheetApp::setCellFontColor(WorkbookId book, int sheet, int row, int column, unsigned rgb) {
    d->call("setCellFontColor", [&] {
        Reference<beans::XPropertySet>(d->cellAt(book, sheet, row, column, "setCellFontColor"),
                                       UNO_QUERY_THROW)
            ->setPropertyValue("CharColor", Any(sal_Int32(rgb & 0xFFFFFF)));
    });
}

void UnoSpreadsheetApp::autoFitColumns(WorkbookId book, int sheet, int firstColumn, int lastColumn) {
    d->call("autoFitColumns", [&] {
        if (firstColumn < 1 || lastColumn < firstColumn)
            raise(err::OfficeError, "autoFitColumns", QStringLiteral("Columns count from 1."));
        // All columns in one request: the office fits each column as it would on its own, but
        // does the work that follows a change of widths once instead of once per column.
        Reference<table::XColumnRowRange> range(
            d->sheetAt(book, sheet, "autoFitColumns")
                ->getCellRangeByPosition(firstColumn - 1, 0, lastColumn - 1, 0),
            UNO_QUERY_THROW);
        Reference<beans::XPropertySet>(range->getColumns(), UNO_QUERY_THROW)
            ->setPropertyValue("OptimalWidth", Any(true));
    });
}

void UnoSpreadsheetApp::autoFitColumnToCell(WorkbookId book, int sheet, int row, int column) {
    d->call("autoFitColumnToCell", [&] {
        // The office fits whole columns only. Measure the cell alone in the sheet's last
        // column (empty in any workbook a person made), then give its width to the column.
        Reference<csheet::XSpreadsheet> target = d->sheetAt(book, sheet, "autoFitColumnToCell");
        Reference<table::XColumnRowRange> colRows(target, UNO_QUERY_THROW);
        const sal_Int32 last = colRows->getColumns()->getCount() - 1;
        Reference<beans::XPropertySet> scratch(colRows->getColumns()->getByIndex(last), UNO_QUERY_THROW);
        sal_Int32 scratchWidth = 0;
        scratch->getPropertyValue("Width") >>= scratchWidth;
        Reference<csheet::XCellRangeAddressable> source(target->getCellByPosition(column - 1, row - 1),
                                                        UNO_QUERY_THROW);
        const table::CellAddress to(source->getRangeAddress().Sheet, last, row - 1);
        Reference<csheet::XCellRangeMovement>(target, UNO_QUERY_THROW)
            ->copyRange(to, source->getRangeAddress());
        scratch->setPropertyValue("OptimalWidth", Any(true));
        sal_Int32 width = 0;
        scratch->getPropertyValue("Width") >>= width;
        Reference<csheet::XSheetOperation>(target->getCellByPosition(last, row - 1), UNO_QUERY_THROW)
            ->clearContents(csheet::CellFlags::VALUE | csheet::CellFlags::DATETIME |
                            csheet::CellFlags::STRING | csheet::CellFlags::ANNOTATION |
                            csheet::CellFlags::FORMULA | csheet::CellFlags::HARDATTR |
                            csheet::CellFlags::STYLES | csheet::CellFlags::OBJECTS |
                            csheet::CellFlags::EDITATTR | csheet::CellFlags::FORMATTED);
        scratch->setPropertyValue("Width", Any(scratchWidth));
        d->columnProps(book, sheet, column, "autoFitColumnToCell")->setPropertyValue("Width", Any(width));
    });
}

int UnoSpreadsheetApp::columnWidth(WorkbookId book, int sheet, int column) {
    return d->call("columnWidth", [&] {
        sal_Int32 width = 0;
        d->columnProps(book, sheet, column, "columnWidth")->getPropertyValue("Width") >>= width;
        return int(width);
    });
}

int UnoSpreadsheetApp::rowHeight(WorkbookId book, int sheet, int row) {
    return d->call("rowHeight", [&] {
        if (row < 1) raise(err::OfficeError, "rowHeight", QStringLiteral("Rows count from 1."));
        Reference<table::XColumnRowRange> range(d->sheetAt(book, sheet, "rowHeight"), UNO_QUERY_THROW);
        Reference<container::XIndexAccess> rows(range->getRows(), UNO_QUERY_THROW);
        sal_Int32 height = 0;
        Reference<beans::XPropertySet>(rows->getByIndex(row - 1), UNO_QUERY_THROW)
            ->getPropertyValue("Height") >>= height;
        return int(height);
    });
}

QVariant UnoSpreadsheetApp::cellValue(WorkbookId book, int sheet, int row, int column) {
    return d->call("cellValue", [&]() -> QVariant {
        Reference<table::XCell> cell = d->cellAt(book, sheet, row, column, "cellValue");
        switch (cell->getType()) {
        case table::CellContentType_EMPTY:
            return QVariant();
        case table::CellContentType_VALUE:
            return QVariant(cell->getValue());
        case table::CellContentType_FORMULA: {
            sal_Int32 resultType = 0;
            Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue("FormulaResultType2") >>=
                resultType;
            if (resultType == 1) return QVariant(cell->getValue()); // FormulaResult::VALUE
            break;
        }
        default:
            break;
        }
        return QVariant(qs(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString()));
    });
}

QString UnoSpreadsheetApp::cellText(WorkbookId book, int sheet, int row, int column) {
    return d->call("cellText", [&] {
        return qs(Reference<text::XText>(d->cellAt(book, sheet, row, column, "cellText"), UNO_QUERY_THROW)
                      ->getString());
    });
}

unsigned UnoSpreadsheetApp::cellFontColor(WorkbookId book, int sheet, int row, int column) {
    return d->call("cellFontColor", [&] {
        sal_Int32 color = 0;
        Reference<beans::XPropertySet>(d->cellAt(book, sheet, row, column, "cellFontColor"), UNO_QUERY_THROW)
            ->getPropertyValue("CharColor") >>= color;
        return unsigned(color) & 0xFFFFFFu;
    });
}

void UnoSpreadsheetApp::applyAutoFilter(WorkbookId book, int sheet, const QString& range, int field,
                                        const QString& criterion) {
    d->call("applyAutoFilter", [&] {
        Reference<csheet::XSpreadsheet> target = d->sheetAt(book, sheet, "applyAutoFilter");
        const table::CellRangeAddress address =
            Reference<csheet::XCellRangeAddressable>(target->getCellRangeByName(ou(range)), UNO_QUERY_THROW)
                ->getRangeAddress();
        if (field < 1 || field > address.EndColumn - address.StartColumn + 1)
            raise(err::OfficeError, "applyAutoFilter",
                  QStringLiteral("Field %1 is outside '%2'.").arg(field).arg(range));
        // A sheet's own unnamed database range carries its AutoFilter, as a person's would.
        Reference<csheet::XUnnamedDatabaseRanges> unnamed(
            Reference<beans::XPropertySet>(d->model(book, "applyAutoFilter"), UNO_QUERY_THROW)
                ->getPropertyValue("UnnamedDatabaseRanges"),
            UNO_QUERY_THROW);
        unnamed->setByTable(address);
        Reference<csheet::XDatabaseRange> db(unnamed->getByTable(address.Sheet), UNO_QUERY_THROW);
        Reference<beans::XPropertySet>(db, UNO_QUERY_THROW)->setPropertyValue("AutoFilter", Any(true));

        csheet::TableFilterField condition;
        condition.Connection = csheet::FilterConnection_AND;
        condition.Field = field - 1;
        condition.Operator = csheet::FilterOperator_EQUAL;
        QString value = criterion;
        for (const auto& candidate : kOperators)
            if (value.startsWith(QLatin1String(candidate.prefix))) {
                condition.Operator = candidate.op;
                value = value.mid(int(qstrlen(candidate.prefix)));
                break;
            }
        bool numeric = false;
        const double number = value.toDouble(&numeric);
        condition.IsNumeric = numeric;
        condition.NumericValue = numeric ? number : 0.0;
        condition.StringValue = ou(value);
        Reference<csheet::XSheetFilterDescriptor> descriptor = db->getFilterDescriptor();
        Reference<beans::XPropertySet>(descriptor, UNO_QUERY_THROW)
            ->setPropertyValue("ContainsHeader", Any(true));
        descriptor->setFilterFields(seqOf({condition}));
        db->refresh();
    });
}

} // namespace sheet
