/*
 * Parses a command's words into valued options, flags and positional words. It also holds the
 * helpers the commands share: the volume unit, the exchange code page and the mapping from
 * exceptions to exit statuses.
 */
#include "cli/Options.h"

#include "core/Errors.h"
#include "core/Text.h"

#include <new>

namespace velnor::cli {

Options::Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A word is an option only when something follows "--", so "--" alone and single-dash
        // words are positional.
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            std::string name = word.substr(2);
            std::optional<std::string> inlineValue;
            // "--name=value" splits at the first '=', so the value itself may contain '='.
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
            if (valued.count(name)) {
                if (!inlineValue) {
                    if (i + 1 >= args.size())
                        throw InputError("Option --" + name + " needs a value");
                    // The next word is taken as the value even when it starts with "--": "--export
                    // --unit" sets export to "--unit".
                    inlineValue = args[++i];
                }
                // A repeated option keeps its last value.
                values_[name] = *inlineValue;
            } else if (flags.count(name) && !inlineValue) {
                flags_.insert(name);
            } else {
                throw InputError("Unknown option: " + word);
            }
        } else {
            positional_.push_back(word);
        }
    }
}

std::optional<std::string> Options::value(const std::string& name) const
{
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

VolumeUnit ParseUnit(const Options& options)
{
    // Without --unit, values are shown in hm3.
    const std::string unit = options.value("unit").value_or(VolumeUnitName(VolumeUnit::Hm3));
    if (const auto named = VolumeUnitNamed(unit))
        return *named;
    throw InputError("The unit must be hm3 or m3, not \"" + unit + "\"");
}

void ApplyCodePage(const Options& options)
{
    if (const auto codePage = options.value("code-page"))
        SetExchangeCodePage(*codePage);
}

int ReportError(std::ostream& err, const std::exception& e)
{
    err << "velnor-cli: " << e.what() << '\n';
    // IoError is tested before VelnorError, so it gives ExitIo even if it is also a VelnorError.
    // Running out of memory is also an I/O status, and exceptions of any other kind fall back to
    // ExitIo.
    if (dynamic_cast<const IoError*>(&e) || dynamic_cast<const std::bad_alloc*>(&e))
        return ExitIo;
    if (dynamic_cast<const VelnorError*>(&e))
        return ExitBadInput;
    return ExitIo;
}

} // namespace velnor::cli
