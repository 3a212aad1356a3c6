/*
 * Implements the settings store on one TRegistry, rooted at the key given to the constructor.
 * OpenKey decides which key every later read and write goes to. Reads check the stored type first,
 * and they answer an empty optional rather than throw when a value is missing, has another type,
 * or vanishes between the check and the read. Writes go straight to the registry.
 */
#include "ui/RegistrySettingsStore.h"

#include "framework/CodePageNames.h"

#include <cwchar>

TRegistrySettingsStore::TRegistrySettingsStore(HKEY root)
{
    FRegistry.SetRootKey(root);
}

bool TRegistrySettingsStore::OpenKey(const std::string& path, bool canCreate)
{
    // The previous key is closed even when the new open fails, so a failed open never leaves the
    // earlier section current.
    FRegistry.CloseKey();
    return FRegistry.OpenKey(path, canCreate);
}

bool TRegistrySettingsStore::KeyExists(const std::string& path)
{
    return FRegistry.KeyExists(path);
}

bool TRegistrySettingsStore::ValueExists(const std::string& name)
{
    return FRegistry.ValueExists(name);
}

std::optional<int32_t> TRegistrySettingsStore::ReadInteger(const std::string& name)
{
    // Only a 4-byte integer is accepted, so a value of another size reads as absent rather than
    // being cut or widened.
    if (FRegistry.GetDataType(name) != rdInteger || FRegistry.GetDataSize(name) != sizeof(int32_t))
        return std::nullopt;
    try {
        return FRegistry.ReadInteger(name);
    } catch (const ERegistryException&) {  // changed under our feet
        return std::nullopt;
    }
}

std::optional<std::string> TRegistrySettingsStore::ReadString(const std::string& name)
{
    const TRegDataType type = FRegistry.GetDataType(name);
    if (type != rdString && type != rdExpandString)
        return std::nullopt;
    try {
        return FRegistry.ReadString(name);
    } catch (const ERegistryException&) {
        return std::nullopt;
    }
}

std::optional<std::string> TRegistrySettingsStore::ReadFileName(const std::string& name)
{
    // Read wide: a name beyond the code page would come through the code page with its
    // characters lost.
    DWORD type = 0, size = 0;
    const WideString wideName = AnsiToWide(name);
    const HKEY key = FRegistry.CurrentKey();
    if (!key || RegQueryValueExW(key, wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // The size is in bytes and may lack the terminating null, so one extra wide character of room
    // is added. For example, 10 bytes gives a buffer of 6 characters.
    WideString value(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &read) != ERROR_SUCCESS)
        return std::nullopt;
    // Cuts the string at its first null, dropping both the terminator and the spare slot.
    value.resize(wcsnlen(value.c_str(), value.size()));
    const std::string reached = CodePageName(value);
    // A non-empty answer from CodePageName is used as it is; an empty one falls back to the plain
    // ANSI conversion.
    return reached.empty() ? WideToAnsi(value) : reached;
}

std::optional<std::vector<uint8_t>> TRegistrySettingsStore::ReadBinary(const std::string& name)
{
    if (FRegistry.GetDataType(name) != rdBinary)
        return std::nullopt;
    try {
        return FRegistry.ReadBinary(name);
    } catch (const ERegistryException&) {
        return std::nullopt;
    }
}

void TRegistrySettingsStore::WriteInteger(const std::string& name, int32_t value)
{
    FRegistry.WriteInteger(name, value);
}

void TRegistrySettingsStore::WriteString(const std::string& name, const std::string& value)
{
    FRegistry.WriteString(name, value);
}

void TRegistrySettingsStore::WriteBinary(const std::string& name, const std::vector<uint8_t>& value)
{
    FRegistry.WriteBinaryData(name, value.data(), static_cast<int>(value.size()));
}

bool TRegistrySettingsStore::DeleteValue(const std::string& name)
{
    return FRegistry.DeleteValue(name);
}
