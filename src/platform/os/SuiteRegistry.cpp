// Reading the suite's key.
#include "platform/os/SuiteRegistry.h"

#include "platform/os/Exceptions.h"
#include "platform/os/Registry.h"

namespace vantor {

// Any Exception from the registry gives "", just as a missing key does. Other exception types are
// not caught here.
QString ReadSuiteRegistryValue(const QString& name) {
  try {
    TRegistry registry(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(kVantorRegistryKey) || !registry.ValueExists(name))
      return QString();
    return registry.ReadString(name);
  } catch (const Exception&) {
    return QString();
  }
}

namespace {
// A value of only whitespace counts as missing, but a non-blank preferred value is returned
// untrimmed.
QString FirstOf(const QString& preferred, const QString& other) {
  const QString value = ReadSuiteRegistryValue(preferred);
  return value.trimmed().isEmpty() ? ReadSuiteRegistryValue(other) : value;
}
}  // namespace

QString SuiteClientPath() { return FirstOf(QStringLiteral("ClientPath"), QStringLiteral("ServerPath")); }

QString SuiteServerPath() { return FirstOf(QStringLiteral("ServerPath"), QStringLiteral("ClientPath")); }

}  // namespace vantor
