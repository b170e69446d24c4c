// Definitions of zylbase's process-wide progress hooks.
#include "support/zyl_zylbase.h"

namespace zyl {

double ProcStat = 0.0;
std::function<void(double)> MathFeedBackProc;
bool AbortMathProc = false;

}  // namespace zyl
