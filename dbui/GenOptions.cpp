/*
 * Loads and saves the application options with QSettings under fixed organisation and application
 * names, and maps locale languages to client encodings. LoadFromRegistry reads the system scope,
 * then the user scope, and parses each text value strictly, throwing VelnorError on bad input.
 * WriteToRegistry writes only the user scope, after KeepPrivate has made the file and any missing
 * folders owner-only. The password goes through db::Encrypt on the way out and db::Decrypt on the
 * way in. OfferEnvironmentDatabase fills in an empty login from libpq's environment variables, and
 * the encoding functions pass a language's identifier to the db layer.
 */
#include "dbui/GenOptions.h"

#include "core/Errors.h"
#include "db/Scramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <memory>

namespace velnor::dbui {

namespace {

const char* const Org = "Mervak";
const char* const App = "General";

// Each call builds a fresh QSettings for one scope. The unique_ptr owns it, so a caller's object
// goes away, with any pending writes, when the caller returns.
std::unique_ptr<QSettings> Scope(QSettings::Scope scope)
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, scope, QString::fromLatin1(Org),
                                         QString::fromLatin1(App));
    // The two scopes are read one after the other, explicitly.
    s->setFallbacksEnabled(false);
    return s;
}

// The settings hold the login: the file, and every folder made for it, are
// for their owner alone whatever the umask, and a file found with wider rights
// is narrowed before it is written (the rewrite keeps the file's rights). Where
// the file system has no such rights the settings are written as they are.
void KeepPrivate(const QString& fileName)
{
    const QFileInfo file(fileName);
    QStringList missing;
    // Walks up from the file's folder until it reaches an existing one. Prepending puts the
    // outermost missing folder first, so parents are made before children: for a/b/c/f with only a
    // existing, missing is a/b, then a/b/c. The parent == dir test stops the walk at the root.
    for (QString dir = file.absolutePath(); !QFileInfo::exists(dir);) {
        missing.prepend(dir);
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            break;
        dir = parent;
    }
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString& dir : missing)
        if (QDir().mkdir(dir, ownerOnly | QFile::ExeOwner))
            QFile::setPermissions(dir, ownerOnly | QFile::ExeOwner);
    QFile f(fileName);
    // NewOnly fails on an existing file, so an existing file is never truncated here. A new file
    // starts out empty and owner-only before QSettings first writes it.
    if (!f.exists() && f.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
        f.close();
    // Any right beyond the owner's, and the current user's, read and write (group, other or
    // execute bits) narrows the file to owner read/write.
    if (f.exists() && (f.permissions() & ~(ownerOnly | QFile::ReadUser | QFile::WriteUser)))
        f.setPermissions(ownerOnly);
}

int ToInt(const QString& text)
{
    bool ok = false;
    // Surrounding whitespace is ignored and only base 10 is accepted: " 42 " gives 42, while
    // "0x10" and "" throw.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw VelnorError("'" + text.toStdString() + "' is not a valid integer value");
    return v;
}

bool ToBool(const QString& text)
{
    // Accepts "true"/"false" in any letter case, which matches the "True"/"False" that
    // WriteToRegistry writes. "1" or "yes" throws.
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw VelnorError(text.toStdString() + ": This string cannot be converted to a boolean value.");
}

int ToOrdinal(const QString& text, int count, const char* what)
{
    const int v = ToInt(text);
    // The valid range is 0 to count-1: with count 4, "3" passes and "4" or "-1" throws.
    if (v < 0 || v >= count)
        throw VelnorError("'" + text.toStdString() + "' is not a valid " + what + " value");
    return v;
}

} // namespace

void TGenApplicationOptions::LoadFromRegistry()
{
    // A key found in the user scope overwrites the value read from the system scope. A key found
    // in neither leaves the member's current value. A throw part-way leaves the keys already read
    // applied.
    for (const auto scope : {QSettings::SystemScope, QSettings::UserScope}) {
        const auto settings = Scope(scope);
        const QSettings& s = *settings;
        auto read = [&s](const char* name, auto apply) {
            const QString key = QString::fromLatin1(name);
            if (s.contains(key))
                apply(s.value(key).toString());
        };
        read("LastLogonUser", [this](const QString& v) { LastLogonUser = v; });
        read("LastLogonService", [this](const QString& v) { LastLogonService = v; });
        read("LastLogonServer", [this](const QString& v) { LastLogonServer = v; });
        read("LastLogonPassword", [this](const QString& v) {
            LastLogonPassword = QString::fromStdString(db::Decrypt(v.toStdString()));
        });
        read("LastLogonPort", [this](const QString& v) { LastLogonPort = ToInt(v); });
        read("AutoConnect", [this](const QString& v) { AutoConnect = ToBool(v); });
        read("LocalCoordinateSystem",
             [this](const QString& v) { LocalCoordinateSystem = ToOrdinal(v, PCSystemCount, "LocalCoordinateSystem"); });
        read("DatabaseEncoding", [this](const QString& v) {
            // The upper bound 4 here is the range of encodings this loader accepts.
            DatabaseEncoding = static_cast<db::TDBEncoding>(ToOrdinal(v, 4, "DatabaseEncoding"));
        });
    }
}

void TGenApplicationOptions::WriteToRegistry() const
{
    const auto settings = Scope(QSettings::UserScope);
    QSettings& s = *settings;
    // Runs before the isWritable check because it may create the folder and file that the check
    // looks at.
    KeepPrivate(s.fileName());
    if (!s.isWritable())
        throw VelnorError("Internal error: the user's settings " + s.fileName().toStdString() +
                          " cannot be written");
    s.setValue(QStringLiteral("LastLogonUser"), LastLogonUser);
    s.setValue(QStringLiteral("LastLogonService"), LastLogonService);
    s.setValue(QStringLiteral("LastLogonServer"), LastLogonServer);
    s.setValue(QStringLiteral("LastLogonPassword"), QString::fromStdString(db::Encrypt(LastLogonPassword.toStdString())));
    // Numbers are stored as decimal text so that ToInt and ToOrdinal can read them back.
    s.setValue(QStringLiteral("LastLogonPort"), QString::number(LastLogonPort));
    s.setValue(QStringLiteral("AutoConnect"), AutoConnect ? QStringLiteral("True") : QStringLiteral("False"));
    s.setValue(QStringLiteral("LocalCoordinateSystem"), QString::number(LocalCoordinateSystem));
    s.setValue(QStringLiteral("DatabaseEncoding"), QString::number(static_cast<int>(DatabaseEncoding)));
    s.sync();
}

void TGenApplicationOptions::OfferEnvironmentDatabase()
{
    // A remembered user or database wins, and the environment is then ignored entirely.
    if (HasLogin())
        return;
    auto env = [](const char* name) { return QString::fromLocal8Bit(qgetenv(name)); };
    if (!env("PGHOST").isEmpty())
        LastLogonServer = env("PGHOST");
    // The host and port change only when their variable is set. A port that does not parse, such
    // as "abc", keeps the current port (5432 by default).
    if (!env("PGPORT").isEmpty()) {
        bool ok = false;
        const int port = env("PGPORT").toInt(&ok);
        if (ok)
            LastLogonPort = port;
    }
    // Unlike the host and port, these two are always assigned, and become empty when the variable
    // is unset.
    LastLogonService = env("PGDATABASE");
    LastLogonUser = env("PGUSER");
}

int PrimaryLanguageId(QLocale::Language language)
{
    switch (language) {
    case QLocale::Bulgarian: return 2;
    case QLocale::Greek: return 8;
    case QLocale::English: return 9;
    case QLocale::Russian: return 25;
    // Serbian, Croatian and Bosnian share one identifier.
    case QLocale::Serbian:
    case QLocale::Croatian:
    case QLocale::Bosnian: return 26;
    case QLocale::Ukrainian: return 34;
    case QLocale::Belarusian: return 35;
    case QLocale::Macedonian: return 47;
    default: return 0;
    }
}

QString GetEncodingStr(QLocale::Language language)
{
    return QString::fromStdString(db::GetEncodingStr(PrimaryLanguageId(language)));
}

QString EncodingOfOption(db::TDBEncoding encoding, QLocale::Language language)
{
    return QString::fromStdString(db::EncodingName(encoding, PrimaryLanguageId(language)));
}

} // namespace velnor::dbui
