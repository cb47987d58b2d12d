/*
 * Converts between model UTF-8 text and Qt strings, formats reals with the user's decimal
 * separator, and reads typed numbers through a locale that refuses group separators. The Read
 * functions return false on bad text and leave the output untouched; StrToReal and StrToInt throw
 * VelnorError on the same failures, and the Entry functions turn them into an empty entry.
 */
#include "widgets/TextNumbers.h"

#include "core/Errors.h"
#include "core/Text.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <limits>

namespace velnor::ui {

namespace {

QLocale ReadingLocale()
{
    QLocale locale;
    // With RejectGroupSeparator, text such as "1,000" in a locale grouping with ',' fails instead
    // of reading as 1000.
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

// Printf output uses '.'; the user sees his own separator.
QString WithUserSeparator(const std::string& text)
{
    QString out = QString::fromStdString(text);
    const QString point = QLocale().decimalPoint();
    // Every '.' is replaced, so "3.5" becomes "3,5" where the separator is a comma.
    if (point != QLatin1String("."))
        out.replace(QLatin1Char('.'), point);
    return out;
}

} // namespace

QString FromModel(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToModel(const QString& text)
{
    return text.toStdString();
}

QString NumText(double value)
{
    return WithUserSeparator(FormatGeneral(value));
}

QString FixedText(const char* pattern, double value)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return WithUserSeparator(buffer);
}

bool ReadReal(const QString& text, double& value)
{
    bool ok = false;
    const double v = ReadingLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ReadSingle(const QString& text, double& value)
{
    double v = 0;
    if (!ReadReal(text, v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    // Rounding to float keeps only single precision, so 0.1 is stored as about 0.100000001490116.
    value = static_cast<float>(v);
    return true;
}

bool ReadInt(const QString& text, int& value)
{
    bool ok = false;
    const int v = ReadingLocale().toInt(text.trimmed(), &ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

double StrToReal(const QString& text)
{
    double v = 0;
    if (!ReadReal(text, v))
        throw VelnorError("\"" + text.toStdString() + "\" is not a valid floating point value");
    return v;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!ReadInt(text, v))
        throw VelnorError("\"" + text.toStdString() + "\" is not a valid integer value");
    return v;
}

Entry RealEntry(const QString& text)
{
    double v = 0;
    return ReadReal(text, v) ? Entry(v) : Entry();
}

Entry SingleEntry(const QString& text)
{
    double v = 0;
    return ReadSingle(text, v) ? Entry(v) : Entry();
}

WholeEntry IntEntry(const QString& text)
{
    int v = 0;
    return ReadInt(text, v) ? WholeEntry(v) : WholeEntry();
}

QString CheckText(const CheckMessage& message)
{
    const QString text = CheckText(message.text);
    // A positive month fills the message's lowest placeholder, such as %1; otherwise the text is
    // returned as it is.
    return message.month > 0 ? text.arg(message.month) : text;
}

QString CheckText(const char* message)
{
    return QCoreApplication::translate("velnor::Checks", message);
}

} // namespace velnor::ui
