// The one optional command-line argument: a directory or a file mask.
#include "app/app.h"

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             bool (*directoryExists)(const std::string& path))
{
    CommandLine result;
    result.fileMask = "*";
    if (args.empty() || args[0].empty())
        return result;

    std::string arg = args[0];
    for (char& c : arg)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (arg.size() > 3 && arg.back() == '\\')
        arg.pop_back();

    if (arg.size() >= 2 && arg[1] == ':' && arg[0] >= 'A' && arg[0] <= 'Z')
        result.driveLetter = arg.substr(0, 1);

    if (directoryExists && directoryExists(arg)) {
        result.directory = arg;
        return result;
    }
    // The directory part of a mask argument is not used: the drive's current
    // directory is listed with the mask.
    std::string::size_type cut = arg.find_last_of("\\:");
    std::string mask = cut == std::string::npos ? arg : arg.substr(cut + 1);
    result.fileMask = mask.empty() ? "*" : mask;
    return result;
}
