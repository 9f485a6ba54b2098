// Argument checks of the server objects.
#include "appserver/ServerArgs.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

// Too few arguments raise EOleError naming the member, the minimum and the count received, before
// any argument is read.
TServerArgs::TServerArgs(const QVariantList& args, const char* member, int minCount)
    : args_(args), member_(member) {
  if (args.size() < minCount)
    throw EOleError(QStringLiteral("%1 expects at least %2 argument(s), got %3")
                        .arg(QLatin1String(member))
                        .arg(minCount)
                        .arg(args.size()));
}

// Wrong always throws. It numbers the argument from 1 and shows at most 60 characters of the
// value; value() yields an empty variant for a missing index.
void TServerArgs::Wrong(int i, const char* expected) const {
  throw EOleError(QStringLiteral("%1: argument %2 must be %3, got \"%4\"")
                      .arg(QLatin1String(member_))
                      .arg(i + 1)
                      .arg(QLatin1String(expected), VarToStr(args_.value(i)).left(60)));
}

QString TServerArgs::Text(int i) const {
  if (i >= args_.size()) Wrong(i, "a text");
  const QVariant& v = args_[i];
  // Arrays and dispatch objects are refused; any other variant is converted to text.
  if (VarIsArray(v) || VarIsDispatch(v)) Wrong(i, "a text");
  return VarToStr(v);
}

// An absent argument gives a null string, but a present one still goes through Text's checks.
QString TServerArgs::OptionalText(int i) const { return i < args_.size() ? Text(i) : QString(); }

// Numeric variants must carry no fraction (3.0 gives 3, 3.5 is refused). Text is trimmed and
// parsed (" 42 " gives 42). A missing argument, or any other kind of value, is refused.
int TServerArgs::Int(int i) const {
  if (i >= args_.size() || !VarIsNumeric(args_[i])) {
    bool ok = false;
    const int n =
        i < args_.size() && VarIsStr(args_[i]) ? args_[i].toString().trimmed().toInt(&ok) : 0;
    if (!ok) Wrong(i, "a whole number");
    return n;
  }
  const double d = args_[i].toDouble();
  if (d != double(int(d))) Wrong(i, "a whole number");
  return int(d);
}

QVariantList TServerArgs::Array(int i) const {
  // A matrix counts as an array for VarIsArray, so it is refused separately: only a
  // one-dimensional list is accepted.
  if (i >= args_.size() || !VarIsArray(args_[i]) || VarIsMatrix(args_[i])) Wrong(i, "an array");
  return args_[i].toList();
}

}  // namespace vantor
