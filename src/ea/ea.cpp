#include "ea/ea.h"

#include "ui/box.h"

int EAHexMode = 1;

void ResetEa() { EAHexMode = 1; }

APIRET QueryEASize(const std::string& path, std::uint32_t& size)
{
    size = 0;
    FileStatus status;
    const APIRET rc = DosQPathInfo(path, 2, status);
    if (rc != NO_ERROR) return rc;
    size = status.cbList > 4 ? status.cbList : 0;
    return NO_ERROR;
}

APIRET ReadAllEAs(const std::string& path, FeaList& eas) { return DosQPathEAList(path, eas); }

APIRET CopyEAs(const std::string& source, const std::string& target)
{
    std::uint32_t size = 0;
    APIRET rc = QueryEASize(source, size);
    if (rc != NO_ERROR || size == 0) return rc;
    FeaList eas;
    if ((rc = ReadAllEAs(source, eas)) != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), "Get EAs", 0);
        return rc;
    }
    if ((rc = DosSetPathInfo(target, 2, eas, DSPI_WRTTHRU)) != NO_ERROR)
        ErrorBox(static_cast<int>(rc), "Set EAs", 0);
    return rc;
}

APIRET DeleteAllEAs(const std::string& path)
{
    std::uint32_t size = 0;
    APIRET rc = QueryEASize(path, size);
    if (rc != NO_ERROR || size == 0) return rc;
    FeaList eas;
    if ((rc = ReadAllEAs(path, eas)) != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), ("Get EAs||" + path).c_str(), 0);
        return rc;
    }
    for (const Fea& fea : eas.list) {
        // An entry without a value removes the EA of that name.
        FeaList one;
        one.list.push_back(Fea{fea.fEA, fea.name, {}});
        rc = DosSetPathInfo(path, 2, one, DSPI_WRTTHRU);
        if (rc != NO_ERROR) ErrorBox(static_cast<int>(rc), ("Set EAs||" + path).c_str(), 0);
    }
    return rc;
}
