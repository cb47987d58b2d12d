#include "DbuiFixture.h"

#include "db/Scramble.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velnor::dbui::test {

namespace {

// The process's umask for as long as it lives.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

// The permission bits of a file or folder in octal ("0600"), "absent" when it
// is not there.
std::string Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "absent";
    return QStringLiteral("0%1").arg(st.st_mode & 07777, 3, 8, QLatin1Char('0')).toStdString();
}

QString UserSettingsFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Mervak"), QStringLiteral("General"))
        .fileName();
}

// The settings file, the folder of the application's maker and the folder
// above it (all three made by the first write in a TempSettings).
struct SettingsModes {
    std::string file, makerFolder, userFolder;
};
SettingsModes Modes()
{
    const QFileInfo file(UserSettingsFile());
    return {Mode(file.filePath()), Mode(file.absolutePath()), Mode(QFileInfo(file.absolutePath()).absolutePath())};
}

// A variable of the environment set for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name), unset_(name)
    {
        setenv(name, value.c_str(), 1);
    }
    // Unset first; the earlier value, if any, comes back after.
    ~ScopedEnv() { unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    UnsetEnv unset_;
};

} // namespace

TEST(PrivateSettings, TheFileAndTheFoldersMadeForItAreTheOwnersWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        TempSettings settings;
        ScopedUmask umask(mask);
        TGenApplicationOptions o;
        o.LastLogonUser = QStringLiteral("anna");
        o.LastLogonPassword = QStringLiteral("s3cret");
        o.WriteToRegistry();
        const SettingsModes m = Modes();
        EXPECT_EQ(m.file, "0600");
        EXPECT_EQ(m.makerFolder, "0700");
        EXPECT_EQ(m.userFolder, "0700");
        EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "LastLogonPassword").toStdString(), db::Encrypt("s3cret"));
    }
}

TEST(PrivateSettings, AnExistingFileReadableByOthersIsNarrowedWhenWritten)
{
    TempSettings settings;
    ScopedUmask umask(022);
    TempSettings::Set(QSettings::UserScope, "LocalCoordinateSystem", QStringLiteral("4"));
    ASSERT_EQ(Mode(UserSettingsFile()), "0644") << "written by another program, as the umask gives";
    TGenApplicationOptions o;
    o.LoadFromRegistry();
    o.LastLogonPassword = QStringLiteral("s3cret");
    o.WriteToRegistry();
    EXPECT_EQ(Mode(UserSettingsFile()), "0600");
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "LocalCoordinateSystem").toStdString(), "4");
}

// Logins to the test server, which asks this role (and only this one) for a
// password: scripts/pg sets that up.
class StoredPasswordTest : public FormsDbTest {
protected:
    static constexpr const char* Role = "velnor_password_login";
    static constexpr const char* RolePassword = "s3cret";

    void SetUp() override
    {
        FormsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Sql(std::string("DO $$BEGIN CREATE ROLE ") + Role +
            " LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END$$");
        Sql(std::string("ALTER ROLE ") + Role + " PASSWORD '" + RolePassword + "'");
        db::ConnectParams p = Params("UTF8");
        p.user = Role;
        p.password = "not the password";
        try {
            db::Connection c(p);
        } catch (const std::exception&) {
            return;
        }
        if (Env("CI") == "true")
            FAIL() << "the test server does not ask " << Role << " for a password";
        GTEST_SKIP() << "the test server does not ask " << Role << " for a password (scripts/pg sets that up)";
    }

    // Logs in through the prompt as `user`, typing `password`.
    void LogIn(const std::string& user, const QString& password)
    {
        formDB->Disconnect();
        prompter.execQueue = {[this, user, password](QDialog& d) {
            Login(password)(d);
            dynamic_cast<TFrmLoginPrompt&>(d).edtUsername->setText(QString::fromStdString(user));
            return int(QDialog::Accepted);
        }};
        formDB->DatabaseConnect();
        ASSERT_TRUE(formDB->ZConnection1.Connected()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(formDB->ZConnection1.Conn().UserName(), user);
    }
    static std::string StoredPassword()
    {
        return TempSettings::Get(QSettings::UserScope, "LastLogonPassword").toStdString();
    }
};

TEST_F(StoredPasswordTest, APasswordTheServerAskedForIsStoredInAFileOnlyItsOwnerReads)
{
    ScopedUmask umask(022);
    LogIn(Role, QString::fromLatin1(RolePassword));
    EXPECT_EQ(StoredPassword(), db::Encrypt(RolePassword)) << "scrambled, as before";
    const SettingsModes m = Modes();
    EXPECT_EQ(m.file, "0600");
    EXPECT_EQ(m.makerFolder, "0700");
    EXPECT_EQ(m.userFolder, "0700");
}

TEST_F(StoredPasswordTest, ALoginThatNeedsNoPasswordStoresNone)
{
    // Trusted: a password typed all the same is not kept.
    LogIn(Env("PGUSER", "postgres"), QStringLiteral("typed anyway"));
    EXPECT_EQ(StoredPassword(), "");

    // The password found by libpq itself, nothing typed.
    {
        ScopedEnv password("PGPASSWORD", RolePassword);
        LogIn(Role, QString());
        EXPECT_EQ(StoredPassword(), "") << "PGPASSWORD";
    }
    QTemporaryDir dir;
    const QString passFile = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner));
        f.write(QByteArray("*:*:*:") + Role + ":" + RolePassword + "\n");
    }
    ScopedEnv file("PGPASSFILE", QFile::encodeName(passFile).toStdString());
    LogIn(Role, QString());
    EXPECT_EQ(StoredPassword(), "") << "PGPASSFILE";
}

} // namespace velnor::dbui::test
