// Counts what the published LZHUF match search does on a file: how many tree
// nodes its walks visit, how many of them could change the match, and how far
// each walk gets before it meets a node that shares two or three leading
// bytes, or the final match's length, with the new string. These are the
// figures that bound how fast an encoder can be while it keeps the published
// tree, whose walk decides between matches of equal length.
//
// The search below is the published one, written plainly and counted; it is
// not the product's coder (src/core/lzhuf/coder.cpp) and shares nothing with it.
// Its visit count on a file equals the product's, which callgrind shows as
// the executions of the walk's first load.
//
//   walk_census FILE
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int N = 4096;       // ring size
constexpr int F = 60;         // longest match
constexpr int Threshold = 2;  // matches of this length or shorter do not count
constexpr int Nil = N;

uint8_t Ring[N + F - 1];
int Left[N + 1], Right[N + 257], Parent[N + 1];
int MatchPosition, MatchLength;
int PairCount[1 << 16];  // strings in the trees per first two bytes

struct Census {
  long long Insertions = 0;
  long long Visits = 0;
  long long CouldMatter = 0;     // visited nodes sharing more than Threshold bytes
  long long BeforeTwo = 0;       // visits before the first node sharing 2 bytes
  long long BeforeThree = 0;     // ... 3 bytes
  long long BeforeFinal = 0;     // ... the final match's length (all, without a match)
  long long FirstOfPair = 0;     // insertions whose first two bytes no string in the trees had
} Count;

int Pair(int p) { return Ring[p] << 8 | Ring[p + 1]; }

void InsertNode(int r) {
  const uint8_t* key = &Ring[r];
  int p = N + 1 + key[0];
  int cmp = 1;
  Right[r] = Left[r] = Nil;
  MatchLength = 0;
  ++Count.Insertions;
  if (PairCount[Pair(r)]++ == 0) ++Count.FirstOfPair;
  static std::vector<int> common;  // common prefix with each visited node, in order
  common.clear();
  for (;;) {
    int* next = cmp >= 0 ? &Right[p] : &Left[p];
    if (*next == Nil) {
      *next = r;
      Parent[r] = p;
      break;
    }
    p = *next;
    int i = 1;
    for (; i < F; ++i) {
      if ((cmp = key[i] - Ring[p + i]) != 0) break;
    }
    common.push_back(i);
    if (i > Threshold) {
      int distance = ((r - p) & (N - 1)) - 1;
      if (i > MatchLength) {
        MatchPosition = distance;
        if ((MatchLength = i) >= F) {
          // The new string takes the place of the equal one.
          --PairCount[Pair(p)];
          Parent[r] = Parent[p];
          Left[r] = Left[p];
          Right[r] = Right[p];
          Parent[Left[p]] = r;
          Parent[Right[p]] = r;
          if (Right[Parent[p]] == p) {
            Right[Parent[p]] = r;
          } else {
            Left[Parent[p]] = r;
          }
          Parent[p] = Nil;
          break;
        }
      }
      if (i == MatchLength && distance < MatchPosition) MatchPosition = distance;
    }
  }
  auto before = [&](int length) {
    long long k = 0;
    while (k < static_cast<long long>(common.size()) && common[k] < length) ++k;
    return k;
  };
  Count.Visits += static_cast<long long>(common.size());
  for (int i : common) Count.CouldMatter += i > Threshold;
  Count.BeforeTwo += before(2);
  Count.BeforeThree += before(3);
  Count.BeforeFinal += MatchLength > Threshold ? before(MatchLength) : static_cast<long long>(common.size());
}

void DeleteNode(int p) {
  if (Parent[p] == Nil) return;
  --PairCount[Pair(p)];
  int q;
  if (Right[p] == Nil) {
    q = Left[p];
  } else if (Left[p] == Nil) {
    q = Right[p];
  } else {
    q = Left[p];
    if (Right[q] != Nil) {
      do {
        q = Right[q];
      } while (Right[q] != Nil);
      Right[Parent[q]] = Left[q];
      Parent[Left[q]] = Parent[q];
      Left[q] = Left[p];
      Parent[Left[p]] = q;
    }
    Right[q] = Right[p];
    Parent[Right[p]] = q;
  }
  Parent[q] = Parent[p];
  if (Right[Parent[p]] == p) {
    Right[Parent[p]] = q;
  } else {
    Left[Parent[p]] = q;
  }
  Parent[p] = Nil;
}

// The published encoder's loop without its output: which strings are
// inserted and deleted depends only on the match lengths.
void Run(const std::vector<uint8_t>& input) {
  size_t next = 0;
  auto read = [&]() { return next < input.size() ? int{input[next++]} : -1; };
  for (int i = N + 1; i <= N + 256; ++i) Right[i] = Nil;
  for (int i = 0; i < N; ++i) Parent[i] = Nil;
  int s = 0;
  int r = N - F;
  for (int i = s; i < r; ++i) Ring[i] = ' ';
  int len = 0;
  for (int c; len < F && (c = read()) >= 0; ++len) Ring[r + len] = static_cast<uint8_t>(c);
  if (len == 0) return;
  for (int i = 1; i <= F; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    if (MatchLength > len) MatchLength = len;
    if (MatchLength <= Threshold) MatchLength = 1;
    int last = MatchLength;
    int i = 0;
    for (int c; i < last && (c = read()) >= 0; ++i) {
      DeleteNode(s);
      Ring[s] = static_cast<uint8_t>(c);
      if (s < F - 1) Ring[s + N] = static_cast<uint8_t>(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    while (i++ < last) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);
}

void Line(const char* what, long long count) {
  std::printf("%-58s %12lld  %5.1f%%\n", what, count,
              Count.Visits ? 100.0 * static_cast<double>(count) / static_cast<double>(Count.Visits) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: walk_census FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> input;
  for (int c; (c = std::getc(file)) != EOF;) input.push_back(static_cast<uint8_t>(c));
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    std::fprintf(stderr, "%s: it could not be read\n", argv[1]);
    return 1;
  }
  Run(input);
  std::printf("%-58s %12lld\n", "insertions", Count.Insertions);
  std::printf("%-58s %12lld  %5.1f%% of insertions\n", "insertions of a first string of its two-byte pair",
              Count.FirstOfPair,
              Count.Insertions ? 100.0 * static_cast<double>(Count.FirstOfPair) / static_cast<double>(Count.Insertions)
                               : 0.0);
  std::printf("%-58s %12lld\n", "visited nodes", Count.Visits);
  Line("visited nodes sharing 3 bytes or more (could matter)", Count.CouldMatter);
  Line("visits before the first node sharing 2 bytes", Count.BeforeTwo);
  Line("visits before the first node sharing 3 bytes", Count.BeforeThree);
  Line("visits before the first node as long as the final match", Count.BeforeFinal);
  return 0;
}
