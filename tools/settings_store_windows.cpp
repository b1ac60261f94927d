/*
 * Reads and writes 32-bit integers under HKEY_CURRENT_USER through the Win32 registry calls,
 * always in the 64-bit view, and supplies the Windows userSettingsStore. A key or value that
 * cannot be opened or found reads as nothing, and any other query failure throws. Anything other
 * than a 4-byte DWORD comes back as bytes, so the caller can refuse it by its size.
 */
#ifdef _WIN32
#include "tools/settings_store.h"

#include <stdexcept>
#include <windows.h>

namespace {

[[noreturn]] void fail(const char *pattern, const QString &name)
{
    throw std::runtime_error(QString::fromLatin1(pattern).arg(name).toStdString());
}

// The pointer points into the QString's own buffer, so it is valid only while that string lives;
// callers pass it straight into a single call.
LPCWSTR wide(const QString &s)
{
    return reinterpret_cast<LPCWSTR>(s.utf16());
}

// HKEY_CURRENT_USER, 64-bit view. A value that is not a 32-bit DWORD comes
// back as its raw bytes, so the caller refuses it by its size.
class RegistryStore final : public SettingsStore {
public:
    std::optional<QVariant> value(const QString &key, const QString &name) override
    {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD type = 0;
        DWORD data = 0;
        DWORD size = sizeof(data);
        // Queries into a 4-byte buffer; a larger value returns ERROR_MORE_DATA with size set to
        // the length it needs.
        const LONG rc =
            RegQueryValueExW(k, wide(name), nullptr, &type, reinterpret_cast<BYTE *>(&data), &size);
        RegCloseKey(k);
        if (rc == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        // Only the length matters here: the returned bytes are zeros, not the stored data.
        if (rc == ERROR_MORE_DATA)
            return QByteArray(qsizetype(size), '\0');
        if (rc != ERROR_SUCCESS)
            fail("Failed to get data for '%1'", name);
        if (type != REG_DWORD || size != sizeof(data))
            return QByteArray(reinterpret_cast<const char *>(&data), qsizetype(size));
        // Reinterprets the unsigned DWORD as signed, so 0xFFFFFFFF reads back as -1, matching the
        // cast in setValue.
        return int(qint32(data));
    }

    Written setValue(const QString &key, const QString &name, qint32 value) override
    {
        HKEY k = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(key), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &k, nullptr) != ERROR_SUCCESS)
            return Written::CannotOpen;
        const DWORD data = DWORD(value);
        const LONG rc =
            RegSetValueExW(k, wide(name), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data), sizeof(data));
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? Written::Done : Written::Failed;
    }
};

}   // namespace

std::unique_ptr<SettingsStore> userSettingsStore()
{
    return std::make_unique<RegistryStore>();
}
#endif
