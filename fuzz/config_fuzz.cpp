// KYP.INI and message stores are outside input: every lookup over arbitrary bytes must
// stay inside them and keep values within their out sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/config.h"
#include "os2/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As LoadConfig leaves it: the bytes read, then a zero byte.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* config = text.c_str();
    static const char* const sections[] = {"MISC", "MouseSpeed", "Misc", "FileView", "PathList", "S", ""};
    static const char* const keys[] = {"COMSPEC", "row", "mono", "", "k", "="};
    std::string out;
    for (const char* section : sections) {
        for (const char* key : keys) {
            for (int line = 0; line < 3; ++line) {
                GetConfigValue(config, section, key, out, 20, line);
                if (out.size() > 19) std::abort();
            }
        }
        GetConfigBool(config, section, "mono");
    }
    std::size_t length = 0;
    for (const char* p = NextConfigLine(config, length); p; p = NextConfigLine(p + length, length)) {
        if (p < config || p + length > config + text.size()) std::abort();
        if (length == 0) break;  // only a "[" ends the walk otherwise
    }
    FindTextNoCase(config, "[misc]");

    // The same bytes as a bound message store.
    std::string message;
    for (std::uint16_t number : {1, 5, 2104})
        DosGetMessage({""}, message, 100, number, "KYPMSG.MSG", std::span<const std::uint8_t>(data, size));
    return 0;
}
