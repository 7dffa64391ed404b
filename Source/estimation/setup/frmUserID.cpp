/*
 * The users dialog's window: its buttons and list hand work to the basUserID procedures, while it
 * keeps the edit mode, the user being edited and the result that OK or Cancel leaves. Typing in
 * the e-mail box copies the text into Label1 and resizes Picture1 to fit it. Mouse events on
 * Label1 come in through eventFilter and move the link between its idle, hover and pressed
 * colours, and m_linkColour is the state all these handlers share. Timer1 runs only during a hover
 * and puts the link back to idle once the cursor has left Picture1.
 */
#include "frmUserID.h"

#include "AppGlobals.h"
#include "EstimationUserStore.h"
#include "MInterfaceLists.h"
#include "MailLink.h"
#include "PhoneMask.h"
#include "SetupEditorSupport.h"
#include "basUserID.h"
#include "ui_frmUserID.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTimer>

frmUserID::frmUserID(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmUserID>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The combo completes only names of its list; Space and Delete would change its text.
    ComboTypeAhead::install(ui->cboUserID);
    SetupEditorSupport::KeyDiscard::install(ui->cboUserID->lineEdit(), {Qt::Key_Space, Qt::Key_Delete});
    ui->txtNewUserEditor->hide();
    for (QLineEdit* box : {ui->mskPrimaryPhoneNum, ui->mskSecondaryPhoneNum, ui->mskFaxNum})
        box->setInputMask(PhoneMask::inputMask());

    // The timer is created stopped, with a zero interval; Label1_MouseMove sets the poll interval
    // before it starts the timer.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(0);
    ui->Label1->setCursor(MailLink::envelopeCursor());
    ui->Label1->setMouseTracking(true);
    // Label1 and txtemail pass their events through eventFilter. Mouse tracking lets Label1 see
    // moves even when no button is held.
    ui->Label1->installEventFilter(this);
    ui->txtemail->installEventFilter(this);

    connect(ui->cboUserID, &QComboBox::currentIndexChanged, this, &frmUserID::cboUserID_Click);
    connect(ui->cmdNew, &QPushButton::clicked, this, &frmUserID::cmdNew_Click);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &frmUserID::cmdEdit_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmUserID::cmdDelete_Click);
    connect(ui->cmdOK, &QPushButton::clicked, this, &frmUserID::cmdOK_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmUserID::cmdCancel_Click);
    connect(ui->txtemail, &QLineEdit::textChanged, this, &frmUserID::txtemail_Change);
    connect(m_timer, &QTimer::timeout, this, &frmUserID::Timer1_Timer);

    // The size is fixed only after every control is set up, so the dialog keeps the size its full
    // layout asks for.
    setFixedSize(sizeHint());
}

frmUserID::~frmUserID() = default;

QString frmUserID::fixedAddress() {
    return QStringLiteral("http://www.halvard-technologies.example");
}

void frmUserID::Form_Load() {
    placeLink();
    ui->txtemail->setText(fixedAddress());
    txtemail_Change(); // the box may have held that text already
}

// ---------------------------------------------------------------------------------------------
// The list and the commands.

void frmUserID::cboUserID_Click() {
    basUserID::frmUserID_cboUserID_OnMove();
}

void frmUserID::cmdNew_Click() {
    basUserID::frmUserID_OnNew();
    m_bEditMode = false;
    ui->txtNewUserEditor->setFocus();
}

void frmUserID::cmdEdit_Click() {
    // Nothing to change without a user; the boxes would only show another's details.
    const int i = SetupEditorSupport::chosenIndex(ui->cboUserID);
    if (i < 0) return;
    // The id comes from the item's data, not its text, and is stored before frmUserID_OnEdit runs.
    m_editedUserId = MInterface::ItemData(ui->cboUserID, i);
    basUserID::frmUserID_OnEdit();
    m_bEditMode = true;
}

void frmUserID::cmdDelete_Click() {
    const int i = SetupEditorSupport::chosenIndex(ui->cboUserID);
    if (i < 0) return;
    const qint32 id = MInterface::ItemData(ui->cboUserID, i);
    try {
        // A user named by an estimate definition is refused before the confirmation is asked. A
        // read error also ends the click, with nothing deleted.
        if (EstimationUserStore(g_oDatabase).namedByEstimate(id)) {
            basUserID::refuseDelete();
            return;
        }
    } catch (const AppError& e) {
        SetupEditorSupport::reportTrapped(
            QStringLiteral("frmUserID::cmdDelete_Click"),
            QStringLiteral("A database error occurred while reading from the table 'tblESTIMATE_DEFINITION'. "
                           "Error number = "),
            QString(), QStringLiteral("Database Error"), e);
        return;
    }
    if (SetupEditorSupport::confirmDelete(QStringLiteral("Delete this user from your system.  ") +
                                          QStringLiteral("This action is irreversible. Delete the user?")))
        basUserID::frmUserID_OnDelete(id);
}

void frmUserID::cmdOK_Click() {
    m_cancel = false;
    // The position is taken before Apply, so it is the one shown when OK was clicked. A failed
    // Apply then returns with m_cancel already false.
    m_selectedScenListIndex = ui->cboUserID->currentIndex();
    if (ui->cmdApply->isEnabled()) {
        bool edit = m_bEditMode;
        // OK is the dialog's only way to save: when that fails the dialog stays as it is, with
        // what was typed, so that the user can try again or cancel.
        if (!basUserID::frmUserID_OnApply(edit)) return;
    }
    m_bEditMode = false;
    basUserID::frmUserID_Unload();
}

void frmUserID::cmdCancel_Click() {
    m_cancel = true;
    basUserID::frmUserID_OnCancelEdit();
    m_bEditMode = false;
    unload();
}

void frmUserID::reject() {
    cmdCancel_Click();
}

void frmUserID::txtemail_Change() {
    ui->Label1->setText(ui->txtemail->text());
    placeLink();
}

void frmUserID::txtemail_GotFocus() {
    const QString text = ui->txtemail->text();
    const qsizetype slashes = text.indexOf(QStringLiteral("//"));
    if (slashes < 0) return;
    // Everything after the "//" of a web address, ready to be typed over.
    const int start = int(slashes) + 2;
    ui->txtemail->setSelection(start, int(text.size()) - start);
}

// ---------------------------------------------------------------------------------------------
// The mail link.

void frmUserID::setLinkColour(const QColor& colour, bool underline) {
    m_linkColour = colour;
    QPalette palette = ui->Label1->palette();
    palette.setColor(QPalette::WindowText, colour);
    ui->Label1->setPalette(palette);
    QFont font = ui->Label1->font();
    font.setUnderline(underline);
    ui->Label1->setFont(font);
    ui->Label1->repaint();
}

void frmUserID::placeLink() {
    // The colour is reset to idle only when the link is neither hovered nor pressed, so a change
    // of text under the mouse keeps the hover look.
    if (m_linkColour != MailLink::hoverColour() && m_linkColour != MailLink::pressedColour())
        setLinkColour(MailLink::idleColour(), false);
    ui->Label1->move(0, 0);
    ui->Label1->adjustSize();
    // Picture1 takes Label1's size after adjustSize, so the area Timer1 tests matches the text
    // exactly.
    ui->Picture1->setGeometry(ui->Picture1->x(), ui->Picture1->y(), ui->Label1->width(),
                              ui->Label1->height());
}

void frmUserID::Label1_MouseMove() {
    // Only an idle link reacts to a move. This way a pressed link stays red, and the timer starts
    // once per hover rather than on every move.
    if (m_linkColour != MailLink::idleColour()) return;
    setLinkColour(MailLink::hoverColour(), true);
    m_timer->setInterval(MailLink::kHoverPollMs);
    m_timer->start();
}

void frmUserID::Label1_MouseDown() {
    if (m_linkColour == MailLink::hoverColour()) setLinkColour(MailLink::pressedColour(), true);
}

void frmUserID::Label1_MouseUp() {
    // Release goes back to hover, not to idle: only Timer1 decides that the cursor has gone.
    if (m_linkColour == MailLink::pressedColour()) setLinkColour(MailLink::hoverColour(), true);
}

void frmUserID::Label1_Click() {
    MailLink::open(ui->Label1->text());
}

void frmUserID::Timer1_Timer() {
    const QPoint p = ui->Picture1->mapFromGlobal(QCursor::pos());
    // A point on the right or bottom edge still counts as over the link.
    const bool outside =
        p.x() < 0 || p.y() < 0 || p.x() > ui->Picture1->width() || p.y() > ui->Picture1->height();
    // For a Picture1 80 pixels wide, x = 80 keeps the hover and x = 81 ends it.
    if (!outside) return;
    setLinkColour(MailLink::idleColour(), false);
    m_timer->stop();
}

bool frmUserID::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Label1) {
        switch (event->type()) {
        case QEvent::MouseMove:
            Label1_MouseMove();
            break;
        case QEvent::MouseButtonPress:
            Label1_MouseDown();
            break;
        case QEvent::MouseButtonRelease: {
            Label1_MouseUp();
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            // The release position is in Label1's coordinates. A press that is dragged off the
            // link before release changes the colour back but opens no mail.
            if (ui->Label1->rect().contains(at.toPoint())) Label1_Click();
            break;
        }
        default:
            break;
        }
    } else if (watched == ui->txtemail && event->type() == QEvent::FocusIn) {
        // After the box's own focus handling, which selects all on Tab and places the cursor on a
        // click.
        QTimer::singleShot(0, this, &frmUserID::txtemail_GotFocus);
    }
    // The event is always handed on to QDialog::eventFilter and is not stopped here, so the label
    // and the box still get it.
    return QDialog::eventFilter(watched, event);
}
