/*
 * Connects the program's database session, asking the user when needed. TDbSession holds the
 * settings of the next connect and owns the open connection. Connect and Reconnect build a new
 * connection fully, with progress hook and search path, before it replaces the old one.
 * TLoginDialog::Execute shows TFrmLoginPrompt in a loop, copies each accepted input into the
 * session and tries to connect, with a busy cursor and box shown meanwhile. DatabaseConnect ties
 * these together: it reopens a dead connection, loads the session from the options, auto-connects
 * or prompts, and once connected saves the login back and sets the search path and client
 * encoding.
 */
#include "dbui/Login.h"

#include "core/Errors.h"
#include "widgets/Services.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace velnor::dbui {

namespace {

// A failed attempt to log in; shown and followed by the next attempt.
class ELoginError : public VelnorError {
public:
    using VelnorError::VelnorError;
};

std::function<void()> ShowModelessBox(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text,
                                QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("ConnectingBox"));
    box->setModal(false);
    box->setStandardButtons(QMessageBox::NoButton);
    box->show();
    // Lets the box paint before the blocking connect starts, without running user input in the
    // meantime. The returned function owns the box and deletes it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return [box] { delete box; };
}

// Wait cursor and busy box for as long as it lives.
class ConnectingFeedback {
public:
    ConnectingFeedback(const TLoginDialog& dialog, QWidget* parent)
    {
        // Each construction pushes one override cursor, and the destructor pops it. Inside Execute
        // the object lives only in the try block, so cursor and box are gone before a caught
        // error's warning is shown.
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        remove_ = dialog.showBusyBox ? dialog.showBusyBox(QStringLiteral("Connecting to the database..."))
                                     : ShowModelessBox(parent, QStringLiteral("Connecting to the database..."));
    }
    ~ConnectingFeedback()
    {
        if (remove_)
            remove_();
        QApplication::restoreOverrideCursor();
    }
    ConnectingFeedback(const ConnectingFeedback&) = delete;
    ConnectingFeedback& operator=(const ConnectingFeedback&) = delete;

private:
    std::function<void()> remove_;
};

} // namespace

bool MentionsPassword(const QString& message)
{
    return message.contains(QStringLiteral("password"), Qt::CaseInsensitive);
}

// --- TDbSession ------------------------------------------------------------

void TDbSession::Connect()
{
    Disconnect();
    db::ConnectParams p;
    p.host = HostName.toStdString();
    // A port of 0 or below is passed as an empty string, which leaves the port choice to libpq.
    p.port = Port > 0 ? std::to_string(Port) : std::string();
    p.dbname = Database.toStdString();
    p.user = User.toStdString();
    p.password = Password.toStdString();
    p.clientEncoding = Codepage.toStdString();
    // Disconnect ran first, so a failed Open leaves the session without a connection instead of
    // with the previous one.
    Open(p);
}

void TDbSession::Reconnect()
{
    Disconnect();
    // A copy: opening replaces the login kept.
    Open(db::ConnectParams(opened_));
}

void TDbSession::Open(const db::ConnectParams& p)
{
    // The new connection is kept in a local until the hook and search path are set. A throw there
    // destroys it, leaving conn_ empty and opened_ unchanged.
    auto conn = std::make_unique<db::Connection>(p);
    conn->SetProgressHook(progress_);
    // After connecting: the search path, as every session of this program has it.
    db::SetSearchPath(*conn, db::SearchPath);
    conn_ = std::move(conn);
    opened_ = p;
}

void TDbSession::Disconnect() noexcept
{
    conn_.reset();
}

db::Connection& TDbSession::Conn()
{
    if (!conn_)
        throw VelnorError("No connection to a database");
    return *conn_;
}

void TDbSession::SetProgressHook(db::Connection::ProgressHook hook)
{
    // Kept for connections opened later as well as applied to the current one.
    progress_ = std::move(hook);
    if (conn_)
        conn_->SetProgressHook(progress_);
}

// --- TFrmLoginPrompt --------------------------------------------------------

TFrmLoginPrompt::TFrmLoginPrompt(QWidget* parent) : TLForm(parent)
{
    setObjectName(QStringLiteral("FrmLoginPrompt"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Fixed pixel layout. The database rows start at y=116, below CompactHeight (112), so only the
    // extended height shows them.
    const int labelX = 10, editX = 120, editW = 150, rowH = 22;
    auto row = [&](const char* labelName, const QString& text, const char* editName, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(labelName));
        l->setGeometry(labelX, y, editX - labelX - 4, rowH);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(editName));
        e->setGeometry(editX, y, editW, rowH);
        // The buddy lets a label's mnemonic move focus to its edit.
        l->setBuddy(e);
        return e;
    };
    edtUsername = row("lblUsername", tr("Username:"), "edtUsername", 14);
    edtPassword = row("lblPassword", tr("Password:"), "edtPassword", 44);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Each typed character shows as "*", whatever the style's own mask.
    edtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edtDatabase = row("lblDatabase", tr("Database:"), "edtDatabase", 116);
    edtDatabaseServer = row("lblDatabaseServer", tr("Database sever:"), "edtDatabaseServer", 142);
    edtDatabasePort = row("lblDatabasePort", tr("Database port:"), "edtDatabasePort", 168);
    auto button = [this](const char* name, const QString& text, int y) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(284, y, 80, 26);
        return b;
    };
    btnOK = button("btnOK", tr("OK"), 12);
    btnCancel = button("btnCancel", tr("Cancel"), 42);
    ExtendButton = button("ExtendButton", QStringLiteral(">>>"), 76);
    btnOK->setDefault(true);
    // Keeps Enter on the extend button from acting as a default button, so Enter goes to OK.
    ExtendButton->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExtendButton, &QPushButton::clicked, this, [this] { ExtendButtonClick(); });
    setInitialGeometry(200, 300, 376, CompactHeight);
    Loaded();
    // The prompt starts compact. Execute extends it only when the database or server is missing.
    SetExtended(false);
}

void TFrmLoginPrompt::SetExtended(bool extended)
{
    isExtented_ = extended;
    ExtendButton->setText(extended ? QStringLiteral("<<<") : QStringLiteral(">>>"));
    // The compact prompt is too low for the database rows: they are hidden
    // there, not just cut off by the window's edge.
    for (QLineEdit* e : {edtDatabase, edtDatabaseServer, edtDatabasePort}) {
        e->setEnabled(extended);
        e->setVisible(extended);
    }
    for (const char* name : {"lblDatabase", "lblDatabaseServer", "lblDatabasePort"})
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
            label->setVisible(extended);
    setFixedSize(width(), extended ? ExtendedHeight : CompactHeight);
}

QLineEdit* TFrmLoginPrompt::FocusTarget() const
{
    // Returns null when all three are filled, and showEvent then leaves focus where it is.
    if (edtUsername->text().isEmpty())
        return edtUsername;
    if (edtPassword->text().isEmpty())
        return edtPassword;
    if (edtDatabase->text().isEmpty())
        return edtDatabase;
    return nullptr;
}

void TFrmLoginPrompt::showEvent(QShowEvent* event)
{
    TLForm::showEvent(event);
    if (QLineEdit* e = FocusTarget())
        e->setFocus();
    // Reapplied on every showing, including the re-shows for later attempts, so the height and
    // hidden rows follow the current state.
    SetExtended(isExtented_);
}

// --- TLoginDialog -----------------------------------------------------------

void TLoginDialog::Execute()
{
    if (!Session || Retries < 1)
        throw VelnorError("Internal error: the login dialog needs a session and at least one attempt");
    // An open connection returns at once, without showing the prompt.
    if (Session->Connected())
        return;
    TFrmLoginPrompt prompt(parent_);
    prompt.edtUsername->setText(Session->User);
    prompt.edtPassword->setText(Session->Password);
    prompt.edtDatabase->setText(Session->Database);
    prompt.edtDatabaseServer->setText(Session->HostName);
    // A session port of 0 appears as "0" in the prompt.
    prompt.edtDatabasePort->setText(QString::number(Session->Port));
    prompt.setWindowTitle(Caption);
    prompt.setHelpContext(ctxtDatabase);
    prompt.setHelpHandler(helpHandler);
    for (int attempt = 0; attempt < Retries; ++attempt) {
        // Cancel or close returns with the session unconnected. The values typed in earlier
        // attempts stay in the session.
        if (prompter_.exec(prompt) != QDialog::Accepted)
            return;
        Session->User = prompt.edtUsername->text();
        Session->Password = prompt.edtPassword->text();
        Session->Database = prompt.edtDatabase->text();
        Session->HostName = prompt.edtDatabaseServer->text();
        bool ok = false;
        // A port text that does not parse throws VelnorError, which neither catch below handles,
        // so Execute ends without further attempts.
        const int port = prompt.edtDatabasePort->text().trimmed().toInt(&ok);
        if (!ok)
            throw VelnorError("'" + prompt.edtDatabasePort->text().toStdString() + "' is not a valid integer value");
        Session->Port = port;
        try {
            // A missing database or server counts as a failed attempt: the prompt is extended so
            // the user can fill them in. With Retries 3, three failures of any kind end the loop
            // unconnected.
            if (Session->Database.isEmpty() || Session->HostName.isEmpty()) {
                if (!prompt.IsExtented())
                    prompt.SetExtended(true);
                throw ELoginError("Database name and database server should be specified");
            }
            ConnectingFeedback feedback(*this, parent_);
            Session->Connect();
            return;
        } catch (const ELoginError& e) {
            prompter_.showWarning(parent_, QString::fromStdString(e.what()));
        } catch (const pqxx::failure& e) {
            const QString message = QString::fromStdString(e.what()).trimmed();
            // Server messages that mention a password are replaced by one fixed text. Other
            // failure texts are shown trimmed. Exceptions that are not pqxx::failure leave
            // Execute.
            prompter_.showWarning(parent_, MentionsPassword(message) ? QStringLiteral("Invalid username or password")
                                                                     : message);
        }
    }
}

// --- DatabaseConnect --------------------------------------------------------

void DatabaseConnect(TDbSession& session, TLoginDialog& loginDialog, TGenApplicationOptions& options,
                     ui::Prompter& prompter, QWidget* parent, QLocale::Language language)
{
    // A connection whose server went away is not used again: it is opened anew
    // with the login that made it, so that it gets its session settings back.
    if (session.Connected() && !session.Conn().IsAlive()) {
        // If reopening fails the session is disconnected, so the code below treats it as not
        // connected and follows the normal connect path.
        try {
            session.Reconnect();
        } catch (const std::exception&) {
            session.Disconnect();
        }
    }
    // The settings of the next connect come from the options on every call;
    // an open connection keeps the login it was made with.
    session.User = options.LastLogonUser;
    session.Database = options.LastLogonService;
    session.HostName = options.LastLogonServer;
    session.Port = options.LastLogonPort;
    // For an already open connection, the remembered password is kept in the session only when
    // AutoConnect is on. Without it the session password is empty, so the write-back below stores
    // an empty password even if the server asked for one.
    session.Password.clear();
    if (session.Connected() && options.AutoConnect)
        session.Password = options.LastLogonPassword;
    if (!session.Connected()) {
        bool prompt = true;
        if (options.AutoConnect) {
            session.Password = options.LastLogonPassword;
            try {
                session.Connect();
                prompt = false;
            } catch (const std::exception& e) {
                prompter.showError(parent, QStringLiteral("Could not connect automatically to the Database. Please "
                                                          "check conection parameters (username, password, "
                                                          "database, and, database server). Database error "
                                                          "message is: \"%1\"")
                                               .arg(QString::fromStdString(e.what()).trimmed()));
                // After a failed automatic attempt the prompt opens with an empty password field
                // rather than the remembered one.
                session.Password.clear();
            }
        }
        if (prompt)
            loginDialog.Execute();
    }
    if (!session.Connected())
        return;
    options.LastLogonUser = session.User;
    options.LastLogonService = session.Database;
    // Only a password the server asked for is remembered: a trusted login
    // stores none, and one that libpq completed by itself (~/.pgpass,
    // PGPASSWORD, PGPASSFILE) had none typed.
    options.LastLogonPassword = session.Conn().UsedPassword() ? session.Password : QString();
    options.LastLogonServer = session.HostName;
    options.LastLogonPort = session.Port;
    // Written on every call that ends connected, including when the connection was already open.
    options.WriteToRegistry();
    db::Connection& conn = session.Conn();
    // Reapplied here because a connection that was already open did not go through Open on this
    // call.
    db::SetSearchPath(conn, db::SearchPath);
    db::SetDbClientEncoding(conn, EncodingOfOption(options.DatabaseEncoding, language).toStdString());
}

} // namespace velnor::dbui
