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

} // namespace velnor::dbui::test
