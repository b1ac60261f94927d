#pragma once
// The per-user store of settings: the registry's HKEY_CURRENT_USER on
// Windows, an INI file per organization in the user's configuration folder
// elsewhere. Keys are registry paths ("Software\ZKT"); elsewhere the last
// part names the file.
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class SettingsStore {
public:
    enum class Written { Done, CannotOpen, Failed };
    virtual ~SettingsStore() = default;
    // The value as stored (an int for an integer the store knows as such,
    // else text or raw bytes); nothing when nothing is stored. Throws
    // std::runtime_error("Failed to get data for '<name>'") when the value is
    // there but cannot be read.
    virtual std::optional<QVariant> value(const QString &key, const QString &name) = 0;
    virtual Written setValue(const QString &key, const QString &name, qint32 value) = 0;
};

// The user's own store, without system-wide fallbacks: the value is the user's alone.
std::unique_ptr<SettingsStore> userSettingsStore();
// INI files in `folder`, one per key, on every platform: for tests and
// portable setups.
std::unique_ptr<SettingsStore> folderSettingsStore(const QString &folder);
