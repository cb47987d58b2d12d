/*
 * Tests TGenApplicationOptions, which reads settings from QSettings with the user scope overriding
 * the system scope and writes only to the user scope. It also covers the conversion errors for
 * malformed stored values, the encoding names chosen by language and option, and the environment's
 * database offered when no login is remembered. Two further tests check the login prompt's compact
 * and extended states and MentionsPassword. Each options test works inside a TempSettings, whose
 * static Set and Get reach that isolated store.
 */
#include "DbuiFixture.h"

#include "db/Scramble.h"
#include "dbui/GenOptions.h"
#include "dbui/Login.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace velnor::dbui::test {

TEST(OptionsTest, UserScopeWinsOverSystemScopeAndWritingGoesToTheUserScope)
{
    TempSettings s;
    TGenApplicationOptions defaults;
    // An empty store gives the defaults.
    defaults.LoadFromRegistry();
    EXPECT_EQ(defaults.LastLogonServer, QStringLiteral("localhost"));
    EXPECT_EQ(defaults.LastLogonPort, 5432);
    EXPECT_EQ(defaults.DatabaseEncoding, db::DBENGreekISO);
    EXPECT_FALSE(defaults.AutoConnect);

    // The server is set only in the system scope, while the user name is set in both scopes with
    // different values.
    TempSettings::Set(QSettings::SystemScope, "LastLogonServer", QStringLiteral("db.example"));
    TempSettings::Set(QSettings::SystemScope, "LastLogonUser", QStringLiteral("system-user"));
    TempSettings::Set(QSettings::UserScope, "LastLogonUser", QStringLiteral("anna"));
    // "TRUE" in capitals is read as true, yet it is written back as "True".
    TempSettings::Set(QSettings::UserScope, "AutoConnect", QStringLiteral("TRUE"));
    // The password is stored scrambled by db::Encrypt, and LoadFromRegistry gives back the plain
    // text.
    TempSettings::Set(QSettings::UserScope, "LastLogonPassword", QString::fromStdString(db::Encrypt("s3cret")));
    TGenApplicationOptions o;
    o.LoadFromRegistry();
    EXPECT_EQ(o.LastLogonServer, QStringLiteral("db.example")) << "a value found only in the system scope is used";
    EXPECT_EQ(o.LastLogonUser, QStringLiteral("anna")) << "the user scope wins";
    EXPECT_TRUE(o.AutoConnect);
    EXPECT_EQ(o.LastLogonPassword, QStringLiteral("s3cret"));

    o.LastLogonService = QStringLiteral("hydro");
    o.LastLogonPort = 5433;
    o.DatabaseEncoding = db::DBENCyrillicISO;
    o.LocalCoordinateSystem = 7;
    o.WriteToRegistry();
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "LastLogonPort"), QStringLiteral("5433"));
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "AutoConnect"), QStringLiteral("True"));
    // The encoding is stored as its number: DBENCyrillicISO is written as "3".
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "DatabaseEncoding"), QStringLiteral("3"));
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "LastLogonPassword"),
              QString::fromStdString(db::Encrypt("s3cret")));
    EXPECT_NE(TempSettings::Get(QSettings::UserScope, "LastLogonPassword"), QStringLiteral("s3cret"));
    // For the 6-character "s3cret", the scrambled form stored is 12 characters long.
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "LastLogonPassword").size(), 12);
    EXPECT_EQ(TempSettings::Get(QSettings::SystemScope, "LastLogonPort"), QString()) << "the system scope is not written";
    // A fresh load reads back every value that was written, which confirms the round trip.
    TGenApplicationOptions back;
    back.LoadFromRegistry();
    EXPECT_EQ(back.LastLogonService, QStringLiteral("hydro"));
    EXPECT_EQ(back.LastLogonPort, 5433);
    EXPECT_EQ(back.LocalCoordinateSystem, 7);
    EXPECT_EQ(back.DatabaseEncoding, db::DBENCyrillicISO);
}

TEST(OptionsTest, MalformedValuesFailWithConversionErrors)
{
    const struct {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {"AutoConnect", "yes", "yes: This string cannot be converted to a boolean value."},
        {"LastLogonPort", "54x", "'54x' is not a valid integer value"},
        {"DatabaseEncoding", "9", "'9' is not a valid DatabaseEncoding value"},
        {"LocalCoordinateSystem", "twenty", "'twenty' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        // Each case gets its own TempSettings, so an earlier malformed value cannot cause a later
        // failure.
        TempSettings s;
        TempSettings::Set(QSettings::UserScope, c.name, QString::fromLatin1(c.value));
        TGenApplicationOptions o;
        try {
            o.LoadFromRegistry();
            // Reaching this line means LoadFromRegistry did not throw for the bad value.
            ADD_FAILURE() << c.name << " " << c.value << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(OptionsTest, EncodingByLanguageAndOption)
{
    // Greek maps to ISO_8859_7, the listed Cyrillic-script languages map to ISO_8859_5, and other
    // languages fall back to ISO_8859_1.
    EXPECT_EQ(GetEncodingStr(QLocale::Greek), QStringLiteral("ISO_8859_7"));
    for (auto l : {QLocale::Russian, QLocale::Bulgarian, QLocale::Ukrainian, QLocale::Serbian, QLocale::Macedonian,
                   QLocale::Belarusian})
        EXPECT_EQ(GetEncodingStr(l), QStringLiteral("ISO_8859_5")) << QLocale::languageToString(l).toStdString();
    EXPECT_EQ(GetEncodingStr(QLocale::English), QStringLiteral("ISO_8859_1"));
    EXPECT_EQ(GetEncodingStr(QLocale::German), QStringLiteral("ISO_8859_1"));
    // Only DBENLocaleDefault looks at the language; the explicit options ignore it.
    EXPECT_EQ(EncodingOfOption(db::DBENLocaleDefault, QLocale::Greek), QStringLiteral("ISO_8859_7"));
    EXPECT_EQ(EncodingOfOption(db::DBENCyrillicISO, QLocale::Greek), QStringLiteral("ISO_8859_5"));
    EXPECT_EQ(EncodingOfOption(db::DBENLatinISO, QLocale::Russian), QStringLiteral("ISO_8859_1"));
}

TEST(OptionsTest, WithoutALoginTheEnvironmentsDatabaseIsOffered)
{
    // The UnsetEnv guards give back the variables' earlier values when the test ends.
    UnsetEnv h("PGHOST"), p("PGPORT"), d("PGDATABASE"), u("PGUSER");
    setenv("PGHOST", "/home/anna/.local/share/velnor/run", 1);
    setenv("PGPORT", "5499", 1);
    setenv("PGDATABASE", "velnor", 1);
    setenv("PGUSER", "anna", 1);
    // Options with no remembered login take the server, port, database and user from PGHOST,
    // PGPORT, PGDATABASE and PGUSER.
    TGenApplicationOptions fresh;
    fresh.OfferEnvironmentDatabase();
    EXPECT_EQ(fresh.LastLogonServer, QStringLiteral("/home/anna/.local/share/velnor/run"));
    EXPECT_EQ(fresh.LastLogonPort, 5499);
    EXPECT_EQ(fresh.LastLogonService, QStringLiteral("velnor"));
    EXPECT_EQ(fresh.LastLogonUser, QStringLiteral("anna"));

    // When a login is remembered, nothing is taken from the environment: the server stays at
    // localhost although PGHOST is set.
    TGenApplicationOptions remembered;
    remembered.LastLogonUser = QStringLiteral("bob");
    remembered.LastLogonService = QStringLiteral("corvan");
    remembered.OfferEnvironmentDatabase();
    EXPECT_EQ(remembered.LastLogonService, QStringLiteral("corvan")) << "a remembered login stays";
    EXPECT_EQ(remembered.LastLogonServer, QStringLiteral("localhost"));
    // The test's own values are cleared here, before the guards bring back the earlier ones.
    unsetenv("PGHOST");
    unsetenv("PGPORT");
    unsetenv("PGDATABASE");
    unsetenv("PGUSER");
}

TEST(LoginPromptTest, CompactAndExtendedStatesFocusAndEsc)
{
    TFrmLoginPrompt p;
    EXPECT_FALSE(p.IsExtented());
    // The compact prompt is 112 pixels high and the extended one 194; a second click on
    // ExtendButton returns it to 112.
    EXPECT_EQ(p.height(), 112);
    EXPECT_EQ(p.ExtendButton->text(), QStringLiteral(">>>"));
    EXPECT_FALSE(p.edtDatabase->isEnabled());
    EXPECT_FALSE(p.edtDatabaseServer->isEnabled());
    EXPECT_FALSE(p.edtDatabasePort->isEnabled());
    EXPECT_EQ(p.edtPassword->echoMode(), QLineEdit::Password);
    // "é" counts as one character, so the 6-character text shows as 6 asterisks.
    p.edtPassword->setText(QStringLiteral("sécret"));
    EXPECT_EQ(p.edtPassword->displayText(), QStringLiteral("******")) << "each character shows as *";
    p.edtPassword->clear();
    p.ExtendButton->click();
    EXPECT_TRUE(p.IsExtented());
    EXPECT_EQ(p.height(), 194);
    EXPECT_EQ(p.ExtendButton->text(), QStringLiteral("<<<"));
    EXPECT_TRUE(p.edtDatabasePort->isEnabled());
    p.ExtendButton->click();
    EXPECT_EQ(p.height(), 112);

    // FocusTarget is the first empty field among username, password and database.
    EXPECT_EQ(p.FocusTarget(), p.edtUsername);
    p.edtUsername->setText(QStringLiteral("anna"));
    EXPECT_EQ(p.FocusTarget(), p.edtPassword);
    p.edtPassword->setText(QStringLiteral("x"));
    EXPECT_EQ(p.FocusTarget(), p.edtDatabase);

    // The dialog must be shown so that Escape, sent to the password field, reaches it, rejects it
    // and hides it.
    p.show();
    QTest::keyClick(p.edtPassword, Qt::Key_Escape);
    EXPECT_EQ(p.result(), int(QDialog::Rejected));
    EXPECT_FALSE(p.isVisible());
}

// MentionsPassword is a case-insensitive test for the word "password" in a server message.
TEST(LoginPromptTest, PasswordInAnyLetterCase)
{
    EXPECT_TRUE(MentionsPassword(QStringLiteral("FATAL:  password authentication failed for user \"x\"")));
    EXPECT_TRUE(MentionsPassword(QStringLiteral("fe_sendauth: no PASSWORD supplied")));
    EXPECT_TRUE(MentionsPassword(QStringLiteral("Password wrong")));
    EXPECT_FALSE(MentionsPassword(QStringLiteral("FATAL:  database \"x\" does not exist")));
}

} // namespace velnor::dbui::test
