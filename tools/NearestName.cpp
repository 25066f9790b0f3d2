// The nearest-name search behind every "did you mean" of the toolchain.

#include "NearestName.hpp"

#include <algorithm>

namespace tool {

namespace {

constexpr size_t kLongestName = 96;

char Fold(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

// Optimal string alignment distance, letter case ignored.
int Distance(const std::string &a, const std::string &b, int limit)
{
    const size_t n = a.size(), m = b.size();
    if ((int)(n > m ? n - m : m - n) > limit)
        return limit + 1;
    std::vector<int> prev2(m + 1), prev(m + 1), cur(m + 1);
    for (size_t j = 0; j <= m; ++j) prev[j] = (int)j;
    for (size_t i = 1; i <= n; ++i) {
        cur[0] = (int)i;
        int rowBest = cur[0];
        for (size_t j = 1; j <= m; ++j) {
            const bool same = Fold(a[i - 1]) == Fold(b[j - 1]);
            int d = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1]))
                d = std::min(d, prev2[j - 2] + 1);
            cur[j] = d;
            rowBest = std::min(rowBest, d);
        }
        if (rowBest > limit)
            return limit + 1;
        prev2.swap(prev);
        prev.swap(cur);
    }
    return prev[m];
}

int CaseMismatches(const std::string &a, const std::string &b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

} // namespace

std::string NearestName(const std::string &name, const std::vector<std::string> &candidates)
{
    // A slip is made in a name, not in a paragraph; longer text gets no
    // guess, which also keeps the search short on damaged sources.
    if (name.empty() || name.size() > kLongestName)
        return std::string();
    // A quarter of the name may be wrong: enough for a slip of the finger or
    // a wrong extension, not so much that any short name looks like another.
    const int limit = std::max(1, (int)name.size() / 4);
    const std::string *best = nullptr;
    int bestDistance = limit + 1, bestCase = 0;
    for (const std::string &c : candidates) {
        const int d = Distance(name, c, limit);
        if (d > limit)
            continue;
        const int cm = CaseMismatches(name, c);
        if (d < bestDistance || (d == bestDistance && cm < bestCase)) {
            best = &c;
            bestDistance = d;
            bestCase = cm;
        }
    }
    return best ? *best : std::string();
}

std::string DidYouMean(const std::string &name, const std::vector<std::string> &candidates)
{
    const std::string n = NearestName(name, candidates);
    return n.empty() ? std::string() : "; did you mean '" + n + "'?";
}

} // namespace tool
