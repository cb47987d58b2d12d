#pragma once

#include "core/Checks.h"

#include <QString>

#include <string>
#include <string_view>

namespace velnor::ui {

// UTF-8 model text <-> Qt text.
QString FromModel(std::string_view utf8);
std::string ToModel(const QString& text);

// A real in the general form (up to 15 significant digits, no trailing zeros)
// with the user's decimal separator.
QString NumText(double value);
// A real with a printf pattern of the form "%W.Df", with the user's decimal separator.
QString FixedText(const char* pattern, double value);

// Reading typed numbers with the user's decimal separator; surrounding blanks
// are ignored, group separators, infinities and NaN are not numbers.
bool ReadReal(const QString& text, double& value);
// As ReadReal, but the value must also fit a single-precision real.
bool ReadSingle(const QString& text, double& value);
bool ReadInt(const QString& text, int& value);

// As ReadReal / ReadInt, throwing the number parser's conversion error.
double StrToReal(const QString& text);
int StrToInt(const QString& text);

// Typed text as the input checks take it: empty when it is not such a number.
Entry RealEntry(const QString& text);
Entry SingleEntry(const QString& text);
WholeEntry IntEntry(const QString& text);

// A check's message in the user's language.
QString CheckText(const CheckMessage& message);
QString CheckText(const char* message);

} // namespace velnor::ui
