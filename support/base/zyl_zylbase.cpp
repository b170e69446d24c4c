// Definitions of zylbase's process-wide progress hooks and message helpers.
#include "support/zyl_zylbase.h"

namespace zyl {

double ProcStat = 0.0;
std::function<void(double)> MathFeedBackProc;
bool AbortMathProc = false;

String ComponentPrefix(const String& Name) {
  if (Name.empty()) return String();
  return u"Component \"" + Name + u"\": ";
}

}  // namespace zyl
