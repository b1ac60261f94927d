/*
 * Backs SettingsStore with QSettings: userSettingsStore uses it when the build is not for Windows,
 * and folderSettingsStore always does. Each read or write opens a fresh QSettings named after the
 * key's last part, either in the native per-user store or as an INI file in the given folder.
 */
#include "tools/settings_store.h"

#include <QDir>
#include <QSettings>

namespace {

// Takes the last backslash-separated part of the key: "A\B" gives "B", and a key without a
// backslash comes back whole.
QString organization(const QString &key)
{
    return key.section(QLatin1Char('\\'), -1);
}

class QSettingsStore final : public SettingsStore {
public:
    explicit QSettingsStore(QString folder) : m_folder(std::move(folder)) {}

    std::optional<QVariant> value(const QString &key, const QString &name) override
    {
        // Reading only: QSettings creates nothing until something is written.
        const auto store = open(key);
        if (!store->contains(name))
            return std::nullopt;
        return store->value(name);
    }

    // isWritable is false when the store cannot be written at all. After writing, sync flushes the
    // value and status reports whether that worked.
    Written setValue(const QString &key, const QString &name, qint32 value) override
    {
        const auto store = open(key);
        if (!store->isWritable())
            return Written::CannotOpen;
        store->setValue(name, value);
        store->sync();
        return store->status() == QSettings::NoError ? Written::Done : Written::Failed;
    }

private:
    std::unique_ptr<QSettings> open(const QString &key) const
    {
        // With a folder, key "A\B" maps to the file <folder>/B.conf.
        auto store = m_folder.isEmpty()
                         ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                       organization(key))
                         : std::make_unique<QSettings>(
                               QDir(m_folder).filePath(organization(key) + QStringLiteral(".conf")),
                               QSettings::IniFormat);
        // A system-wide file must not answer for the user.
        store->setFallbacksEnabled(false);
        return store;
    }

    QString m_folder;   // empty: the user's configuration folder (not on Windows: the registry)
};

}   // namespace

#ifndef _WIN32
std::unique_ptr<SettingsStore> userSettingsStore()
{
    return std::make_unique<QSettingsStore>(QString());
}
#endif

std::unique_ptr<SettingsStore> folderSettingsStore(const QString &folder)
{
    return std::make_unique<QSettingsStore>(folder);
}
