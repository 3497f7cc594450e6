// The evaluator's speed against muparser on the same corpus of typical
// calculator expressions, each written in each one's own syntax.
//
// Every evaluation starts from a fresh text: the evaluator is handed a new
// copy of the expression, muparser gets it through SetExpr before each
// Eval, as a calculator that evaluates whatever was typed must do. Heap
// allocations are counted by replacing malloc and operator new, and each
// benchmark reports them per evaluation. At the end the medians are
// printed as nanoseconds per expression, with the ratio.
//
// The second pair runs on gen_corpus's 200,000 lines: the evaluator in
// radians against its floor, one plain pass over each line's bytes plus
// the libm calls that the line makes (listed by gen_corpus), nothing else.
//
//   bench_eval --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "calc/calcstate.h"
#include "eval/eval.h"

// ---------------------------------------------------------------- allocation counting

extern "C" {
// glibc's own allocator entry points. The replacements below need them because calling malloc or
// free by name would come straight back into the replacement and recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// One running total for the whole process, never reset. A benchmark reads it before and after its
// loop and takes the difference. It is a plain integer, so the counts hold for allocations made
// from a single thread.
uint64_t g_allocations = 0;
}

extern "C" {
// Defined in the executable, so it also takes the place of malloc for the shared libraries loaded
// with it. Allocations made inside muparser's or the C library's code through the public name are
// therefore counted too.
void* malloc(size_t size) {
    ++g_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    ++g_allocations;
    return __libc_calloc(count, size);
}
// Every call counts as one allocation, whether the block grows in place, moves or is new.
void* realloc(void* block, size_t size) {
    ++g_allocations;
    return __libc_realloc(block, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    ++g_allocations;
    return __libc_memalign(alignment, size);
}
// Reports failure through its return value, as POSIX has it, so the null pointer from
// __libc_memalign is turned into ENOMEM here.
int posix_memalign(void** out, size_t alignment, size_t size) {
    ++g_allocations;
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
// Frees are not counted; the figure reported is allocations made, not blocks still held.
void free(void* block) { __libc_free(block); }
}

namespace {
// Shared by the throwing forms of operator new. It goes to __libc_malloc directly: through malloc
// above, each new would be counted twice. A size of 0 becomes 1, since operator new must return a
// non-null pointer even for an empty request.
void* CountedNew(size_t size) {
    ++g_allocations;
    void* block = __libc_malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}
// The same for types aligned more strictly than malloc guarantees. Blocks from __libc_memalign can
// go back through __libc_free, so the aligned deletes need no path of their own.
void* CountedNewAligned(size_t size, std::align_val_t alignment) {
    ++g_allocations;
    void* block = __libc_memalign(static_cast<size_t>(alignment), size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}
}   // namespace

// The forms of new and delete are replaced as a set: each new takes its block from the __libc_
// functions and each delete gives it back to __libc_free, so no block crosses from one allocator
// to another.
void* operator new(size_t size) { return CountedNew(size); }
void* operator new[](size_t size) { return CountedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // The comma expression counts first and then yields the size to allocate. Nothing is thrown
    // here; a failed allocation comes back as null, which is what callers of the nothrow form test
    // for.
    return __libc_malloc((++g_allocations, size ? size : 1));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return __libc_malloc((++g_allocations, size ? size : 1));
}
void* operator new(size_t size, std::align_val_t a) { return CountedNewAligned(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return CountedNewAligned(size, a); }
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, size_t) noexcept { __libc_free(block); }
void operator delete(void* block, std::align_val_t) noexcept { __libc_free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { __libc_free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { __libc_free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { __libc_free(block); }

namespace {

// ---------------------------------------------------------------- the corpus

struct Expression {
    // The two texts of a row stand for the same calculation. Row order matters, because stores
    // carry over to later rows: "a := 5" and "b := a*2+1" leave a = 5 and b = 11, which "a == 5 ||
    // b != 11" then reads.
    const char* ours;
    // Where the syntaxes differ, the row is respelled: "$o777 - #1F * 2" becomes 511 - 31 * 2,
    // which is 449, and "5 !< 3 + 2 !> 9" becomes min(max(5,3+2),9), which is 5.
    const char* muparser;
};

// Arithmetic with parentheses, literals of every radix, variables, stores,
// functions with and without parentheses, comparisons and bit operations.
const Expression kCorpus[] = {
    {"1+2*3", "1+2*3"},
    {"(1+2)*3-4/5", "(1+2)*3-4/5"},
    {"((2+3)*(4-1))/(7-2)", "((2+3)*(4-1))/(7-2)"},
    {"2*(3+(4*(5+(6*7))))", "2*(3+(4*(5+(6*7))))"},
    {"1.5*2.5/0.5-0.25", "1.5*2.5/0.5-0.25"},
    {"8-3-2+1.5e3", "8-3-2+1.5e3"},
    {"-(-(-3))+2!^10", "-(-(-3))+2^10"},
    {"7 % 3 + 10 % 4", "7 % 3 + 10 % 4"},
    {"#FF + $hA0", "255 + 160"},
    {"$b101101 | $o17", "45 | 15"},
    {"$o777 - #1F * 2", "511 - 31 * 2"},
    {"a := 5", "a = 5"},
    {"b := a*2+1", "b = a*2+1"},
    {"12.5 =: c", "c = 12.5"},
    {"a+b*c-a/b", "a+b*c-a/b"},
    {"x := 2, y := x*3, x+y", "x = 2, y = x*3, x+y"},
    {"sin 30 + cos 60", "sin(30)+cos(60)"},
    {"sqrt(2)*sqrt 8", "sqrt(2)*sqrt(8)"},
    {"pow(2,10)-hypot(3,4)", "pow(2,10)-hypot(3,4)"},
    {"atan2(1,-1)+atan 1", "atan2(1,-1)+atan(1)"},
    {"ln(exp(1))+log 1000", "ln(exp(1))+log10(1000)"},
    {"floor(-2.5)+ceil(2.5)+int(7.9)", "floor(-2.5)+ceil(2.5)+int(7.9)"},
    {"tanh(0.5)+sinh 1-cosh 1", "tanh(0.5)+sinh(1)-cosh(1)"},
    {"pi*2*r", "_pi*2*r"},
    {"3 < 4 && 5 >= 2", "3 < 4 && 5 >= 2"},
    {"a == 5 || b != 11", "a == 5 || b != 11"},
    {"5 !< 3 + 2 !> 9", "min(max(5,3+2),9)"},
    {"(a & 12) ^ 5", "bxor(a & 12, 5)"},
    {"1 << 4 + 256 >> 2", "1 << 4 + 256 >> 2"},
    {"~5 + !0", "~5 + !0"},
};
// Taken from the table, so a new row enters the item counts, the allocations per evaluation and
// the summary's division by itself.
constexpr int kCorpusSize = sizeof kCorpus / sizeof kCorpus[0];

// ---------------------------------------------------------------- the evaluator

void BM_VazuVevo2(benchmark::State& state) {
    // strcpy does not check the length, so each corpus text must fit here with its NUL; the
    // present ones are far shorter.
    char text[512];
    double sink = 0.0;
    // Read just before the loop, so that only what happens during the iterations is counted.
    uint64_t before = g_allocations;
    for (auto _ : state) {
        for (const Expression& e : kCorpus) {
            std::strcpy(text, e.ours);   // a fresh text for every evaluation
            // Makes the compiler treat the buffer as used and possibly changed, so it cannot skip
            // the copy or reuse what it knew of the text from an earlier round.
            benchmark::DoNotOptimize(text);
            sink += EvaluateExpression(text);
        }
    }
    uint64_t allocations = g_allocations - before;
    // Without a use of the sum the evaluations could be dropped as dead code.
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kCorpusSize);
    state.counters["allocs_per_eval"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCorpusSize);
}

// The calculator window's road: UTF-16 text through code page 437.
void BM_VazuVevo2Text(benchmark::State& state) {
    // Static, so it outlives the call and is reused when the library enters this function again
    // for another trial or repetition; hence the reset on each entry.
    static CalcState record;
    CalcStateReset(&record);
    std::vector<std::u16string> wide;
    // Widened before the counter is read, so neither the conversion nor its strings weigh on the
    // timing or on the allocation count.
    for (const Expression& e : kCorpus) wide.emplace_back(e.ours, e.ours + std::strlen(e.ours));
    WCHAR text[512];
    double sink = 0.0;
    uint64_t before = g_allocations;
    for (auto _ : state) {
        for (const std::u16string& w : wide) {
            // The extra unit copies the terminating zero, which a memcpy of size() units alone
            // would leave out.
            std::memcpy(text, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
            benchmark::DoNotOptimize(text);
            sink += EvaluateText(&record, text);
        }
    }
    uint64_t allocations = g_allocations - before;
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kCorpusSize);
    state.counters["allocs_per_eval"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCorpusSize);
}

// ---------------------------------------------------------------- muparser

double g_a, g_b, g_c, g_r = 2.0, g_x, g_y;

// The integer operators below all go through this one conversion, so they agree on how a double
// becomes 32 bits.
int32_t Int(double v) { return ToInt32(v); }
// The standard functions are overloaded; a wrapper with one plain signature gives DefineFun an
// unambiguous function to take.
double Hypot(double a, double b) { return std::hypot(a, b); }
double Atan2(double a, double b) { return std::atan2(a, b); }
double Pow(double a, double b) { return std::pow(a, b); }
double Floor(double a) { return std::floor(a); }
double Ceil(double a) { return std::ceil(a); }
double Trunc(double a) { return static_cast<double>(Int(a)); }
double Mod(double a, double b) { return std::fmod(a, b); }
double And(double a, double b) { return Int(a) & Int(b); }
double Or(double a, double b) { return Int(a) | Int(b); }
double Xor(double a, double b) { return Int(a) ^ Int(b); }
// Shifts as unsigned, where bits pushed out at the top are simply lost, then reads the result as
// signed. The count is taken modulo 32: in "1 << 4 + 256 >> 2" the sum 260 & 31 is 4, giving 16,
// and 16 >> 2 is 4.
double Shl(double a, double b) { return static_cast<int32_t>(static_cast<uint32_t>(Int(a)) << (Int(b) & 31)); }
// Shifts the signed value, so the sign is kept: -8 shifted by 1 gives -4.
double Shr(double a, double b) { return Int(a) >> (Int(b) & 31); }
double Complement(double a) { return ~Int(a); }
double Not(double a) { return a == 0.0; }

// Used both by the check and by the benchmark, so the parser that is timed has the same names and
// precedences as the one that was tested. Variables are bound by address: an assignment in an
// expression writes the global, and its value lasts beyond the parser.
void SetUpMuParser(mu::Parser& parser) {
    parser.DefineVar("a", &g_a);
    parser.DefineVar("b", &g_b);
    parser.DefineVar("c", &g_c);
    parser.DefineVar("r", &g_r);
    parser.DefineVar("x", &g_x);
    parser.DefineVar("y", &g_y);
    parser.DefineFun("hypot", Hypot);
    parser.DefineFun("atan2", Atan2);
    parser.DefineFun("pow", Pow);
    parser.DefineFun("floor", Floor);
    parser.DefineFun("ceil", Ceil);
    parser.DefineFun("int", Trunc);
    parser.DefineFun("bxor", Xor);
    parser.DefineOprt("%", Mod, mu::prMUL_DIV);
    parser.DefineOprt("&", And, mu::prLOGIC + 1);
    parser.DefineOprt("|", Or, mu::prLOGIC + 1);
    // One step below addition, so that "1 << 4 + 256 >> 2" adds before it shifts, as (1 << (4 +
    // 256)) >> 2.
    parser.DefineOprt("<<", Shl, mu::prADD_SUB - 1);
    parser.DefineOprt(">>", Shr, mu::prADD_SUB - 1);
    parser.DefineInfixOprt("~", Complement);
    parser.DefineInfixOprt("!", Not);
}

void BM_MuParser(benchmark::State& state) {
    mu::Parser parser;
    SetUpMuParser(parser);
    // The strings are built once, outside the loop, so that constructing them is not charged to
    // muparser.
    std::vector<std::string> texts;
    for (const Expression& e : kCorpus) texts.emplace_back(e.muparser);
    double sink = 0.0;
    uint64_t before = g_allocations;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            parser.SetExpr(text);   // anew before each evaluation
            sink += parser.Eval();
        }
    }
    uint64_t allocations = g_allocations - before;
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kCorpusSize);
    state.counters["allocs_per_eval"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCorpusSize);
}

// ---------------------------------------------------------------- the generated corpus

// The 200,000 lines of gen_corpus (seed 1), NUL-terminated one after the
// other, and for each line the libm calls it makes in radians.
struct Call {
    // A libm function with its argument already worked out, so the floor can make the call without
    // any parsing.
    double (*function)(double);
    double argument;
};

// A line's calls are the callCount entries of g_corpusCalls from firstCall on. An index is kept
// rather than a pointer because that vector still grows, and may move, while the lines are read.
struct CorpusLine {
    const char* text;
    uint32_t firstCall;
    uint32_t callCount;
};

// All three are filled once by LoadCorpus, before the benchmarks run, and only read afterwards.
// The text pointers in g_corpusLines point into g_corpusText, so that vector must not change once
// they are set.
std::vector<char> g_corpusText;
std::vector<Call> g_corpusCalls;
std::vector<CorpusLine> g_corpusLines;

// Turns a name from the calls file into the function; null for an unknown name, which makes
// LoadCorpus fail.
double (*LibmFunction(const std::string& name))(double) {
    static const struct {
        const char* name;
        double (*function)(double);
    } kLibm[] = {
        {"sin", std::sin},   {"cos", std::cos},   {"tan", std::tan},   {"asin", std::asin},
        {"acos", std::acos}, {"atan", std::atan}, {"sinh", std::sinh}, {"cosh", std::cosh},
        {"tanh", std::tanh}, {"exp", std::exp},   {"sqrt", std::sqrt}, {"ln", std::log},
    };
    for (const auto& row : kLibm) {
        if (name == row.name) return row.function;
    }
    return nullptr;
}

// Runs gen_corpus into a temporary folder, reads the texts, then the calls line by line alongside
// them, and removes the folder. A failure on the way only clears fine or leaves a loop unentered,
// so the clean-up at the end still runs.
bool LoadCorpus() {
    char folder[] = "/tmp/vz_bench_eval_XXXXXX";
    if (!mkdtemp(folder)) return false;
    std::string dir = folder;
    std::string command =
        std::string(VZ_GEN_CORPUS) + " 1 200000 " + dir + "/ours.txt " + dir + "/mu.txt " + dir + "/calls.txt";
    bool fine = std::system(command.c_str()) == 0;
    FILE* text = std::fopen((dir + "/ours.txt").c_str(), "rb");
    FILE* calls = std::fopen((dir + "/calls.txt").c_str(), "rb");
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    // Positions instead of pointers, since g_corpusText may be reallocated with each insert.
    std::vector<size_t> offsets;
    while (fine && text && (length = getline(&line, &capacity, text)) > 0) {
        offsets.push_back(g_corpusText.size());
        // The last byte, the newline, is left out and a NUL put in its place, so each line must
        // end in a newline. An empty line still gets an entry, made of the NUL alone.
        g_corpusText.insert(g_corpusText.end(), line, line + length - 1);
        g_corpusText.push_back(0);
    }
    for (size_t i = 0; fine && calls && i < offsets.size() && (length = getline(&line, &capacity, calls)) > 0; ++i) {
        CorpusLine entry = {nullptr, static_cast<uint32_t>(g_corpusCalls.size()), 0};
        std::string record(line, static_cast<size_t>(length));
        size_t pos = 0;
        // Each call is a name, a colon, 16 hex digits and one separator, hence the step of 18. In
        // "sin:3ff0000000000000 cos:..." the first colon is at 3, so the search goes on at 21, the
        // c of cos. A line without a colon makes no calls.
        for (size_t colon; (colon = record.find(':', pos)) != std::string::npos; pos = colon + 18) {
            size_t start = record.rfind(' ', colon);
            start = start == std::string::npos ? 0 : start + 1;
            // The digits are the bit pattern of the double, so the argument is exact, with no
            // rounding through decimal: 3ff0000000000000 is 1.0.
            uint64_t bits = std::strtoull(record.c_str() + colon + 1, nullptr, 16);
            double argument;
            std::memcpy(&argument, &bits, sizeof argument);
            g_corpusCalls.push_back({LibmFunction(record.substr(start, colon - start)), argument});
            // A null function is stored but never called, because the false result makes main stop
            // before any benchmark.
            fine &= g_corpusCalls.back().function != nullptr;
            ++entry.callCount;
        }
        g_corpusLines.push_back(entry);
    }
    // Only now is g_corpusText complete, so addresses into it stay valid.
    for (size_t i = 0; i < g_corpusLines.size(); ++i) g_corpusLines[i].text = &g_corpusText[offsets[i]];
    std::free(line);
    if (text) std::fclose(text);
    if (calls) std::fclose(calls);
    std::system(("rm -rf " + dir).c_str());
    // Equal sizes mean every text line found its line of calls; a calls file that is missing or
    // too short fails here.
    return fine && !g_corpusLines.empty() && g_corpusLines.size() == offsets.size();
}

// The evaluator on every line of the corpus, in radians.
void BM_CorpusEvaluate(benchmark::State& state) {
    // The calls were listed for radians, so the evaluator must run in the same mode to be
    // comparable with the floor. Mode 1, which main sets, is put back afterwards for the
    // benchmarks that rely on it.
    SetAngleMode(0);
    double sink = 0.0;
    for (auto _ : state) {
        for (const CorpusLine& line : g_corpusLines) sink += EvaluateExpression(line.text);
    }
    benchmark::DoNotOptimize(sink);
    SetAngleMode(1);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_corpusLines.size()));
}

// The floor: one plain pass over each line's bytes, and the line's libm
// calls alone.
void BM_CorpusFloor(benchmark::State& state) {
    // Unsigned, so that wrapping round over many iterations is well defined.
    unsigned sum = 0;
    double sink = 0.0;
    for (auto _ : state) {
        for (const CorpusLine& line : g_corpusLines) {
            for (const char* p = line.text; *p != 0; ++p) sum += static_cast<unsigned char>(*p);
            const Call* call = &g_corpusCalls[line.firstCall];
            for (uint32_t i = 0; i < line.callCount; ++i) sink += call[i].function(call[i].argument);
        }
        // Forces the sum to exist after each pass, or the compiler could drop the byte loop and
        // the floor would come out too low.
        benchmark::DoNotOptimize(sum);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_corpusLines.size()));
}

// Both again with each line taken kLearntRepeats times in a row, so the
// branch predictor has learnt the line's every branch by its last turns:
// what is left is the work itself, without the mispredictions that fresh
// text costs. Reported per evaluation.
constexpr int kLearntRepeats = 16;

// Sets no item count; the repeats are divided out in SummaryReporter::PerExpression, which knows
// this benchmark by the end of its name.
void BM_CorpusEvaluateLearnt(benchmark::State& state) {
    SetAngleMode(0);
    double sink = 0.0;
    for (auto _ : state) {
        for (const CorpusLine& line : g_corpusLines)
            for (int turn = 0; turn < kLearntRepeats; ++turn) sink += EvaluateExpression(line.text);
    }
    benchmark::DoNotOptimize(sink);
    SetAngleMode(1);
}

void BM_CorpusFloorLearnt(benchmark::State& state) {
    unsigned sum = 0;
    double sink = 0.0;
    for (auto _ : state) {
        for (const CorpusLine& line : g_corpusLines) {
            // The repeats lie inside the loop over lines, as in BM_CorpusEvaluateLearnt: the same
            // line must follow itself for the predictor to learn it.
            for (int turn = 0; turn < kLearntRepeats; ++turn) {
                for (const char* p = line.text; *p != 0; ++p) sum += static_cast<unsigned char>(*p);
                const Call* call = &g_corpusCalls[line.firstCall];
                for (uint32_t i = 0; i < line.callCount; ++i) sink += call[i].function(call[i].argument);
                benchmark::DoNotOptimize(sum);
            }
        }
    }
    benchmark::DoNotOptimize(sink);
}

// main and PerExpression look these up by function name, so a renamed benchmark must be renamed
// there too.
BENCHMARK(BM_VazuVevo2);
BENCHMARK(BM_VazuVevo2Text);
BENCHMARK(BM_MuParser);
BENCHMARK(BM_CorpusEvaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusEvaluateLearnt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusFloorLearnt)->Unit(benchmark::kMillisecond);

// Keeps the median (or the single run) of each benchmark, in nanoseconds
// per expression, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // With repetitions the library delivers the single runs and the aggregates; without them,
    // single runs only. Both kinds are kept apart, so a median wins over a single run whatever
    // order they arrive in. The base class then prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration && medians_.count(run.run_name.function_name) == 0) {
                single_[run.run_name.function_name] = PerExpression(run);
            }
            if (median) medians_[run.run_name.function_name] = PerExpression(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Gives 0 for a benchmark that did not run, for instance when a filter left it out; the
    // callers test for this before dividing.
    double NanosecondsPerExpression(const std::string& name) const {
        auto it = medians_.find(name);
        if (it != medians_.end()) return it->second;
        auto single = single_.find(name);
        return single != single_.end() ? single->second : 0.0;
    }

  private:
    // Brings an iteration's time back to seconds, then divides by the evaluations in one
    // iteration. For example, 40 ms over 200,000 lines is 0.04 * 1e9 / 200000 = 200 ns; a Learnt
    // run of 640 ms is divided by 16 times as many and also gives 200 ns.
    static double PerExpression(const Run& run) {
        double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const std::string& name = run.run_name.function_name;
        bool generated = name.rfind("BM_Corpus", 0) == 0;
        // The size is tested first, because size() - 6 is unsigned and would wrap for a shorter
        // name.
        bool learnt = name.size() > 6 && name.compare(name.size() - 6, 6, "Learnt") == 0;
        double evaluations = generated ? static_cast<double>(g_corpusLines.size()) : kCorpusSize;
        return seconds * 1e9 / (learnt ? evaluations * kLearntRepeats : evaluations);
    }
    std::map<std::string, double> medians_;
    std::map<std::string, double> single_;
};

// Each evaluator must agree with itself on the corpus before it is timed.
bool CheckCorpus() {
    mu::Parser parser;
    SetUpMuParser(parser);
    bool fine = true;
    for (const Expression& e : kCorpus) {
        EvaluateExpression(e.ours);
        // The evaluator returns a plain double, so a rejection shows only in the error state, read
        // before the next evaluation.
        if (GetEvalError() != kEvalOk) {
            std::fprintf(stderr, "evaluator rejects \"%s\" (code %d)\n", e.ours, GetEvalError());
            fine = false;
        }
        try {
            parser.SetExpr(e.muparser);
            parser.Eval();
        } catch (mu::Parser::exception_type& error) {
            std::fprintf(stderr, "muparser rejects \"%s\": %s\n", e.muparser, error.GetMsg().c_str());
            fine = false;
        }
    }
    return fine;
}

}   // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv first, so whatever is left is unrecognized and
    // ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!CheckCorpus()) return 1;
    // Must come before the benchmarks run: they read the corpus vectors, and PerExpression divides
    // by the number of lines.
    if (!LoadCorpus()) {
        std::fprintf(stderr, "bench_eval: cannot generate the corpus with %s\n", VZ_GEN_CORPUS);
        return 1;
    }
    SetAngleMode(1);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.NanosecondsPerExpression("BM_VazuVevo2");
    double text = reporter.NanosecondsPerExpression("BM_VazuVevo2Text");
    double theirs = reporter.NanosecondsPerExpression("BM_MuParser");
    std::printf("\n%d expressions; nanoseconds per expression (median):\n", kCorpusSize);
    std::printf("  vazuvevo2 EvaluateExpression  %10.1f\n", ours);
    std::printf("  vazuvevo2 EvaluateText        %10.1f\n", text);
    std::printf("  muparser SetExpr + Eval       %10.1f\n", theirs);
    // Times are per expression, so the throughput ratio is muparser's time over ours: 1000 ns
    // against 100 ns prints 10.0x.
    if (ours > 0 && theirs > 0) {
        std::printf("  throughput ratio: EvaluateExpression %.1fx, EvaluateText %.1fx muparser's\n", theirs / ours,
                    text > 0 ? theirs / text : 0.0);
    }
    double corpus = reporter.NanosecondsPerExpression("BM_CorpusEvaluate");
    double floor = reporter.NanosecondsPerExpression("BM_CorpusFloor");
    std::printf("\n%zu generated expressions (gen_corpus 1), radians; nanoseconds per expression (median):\n",
                g_corpusLines.size());
    std::printf("  vazuvevo2 EvaluateExpression  %10.1f\n", corpus);
    std::printf("  floor: bytes + libm calls     %10.1f\n", floor);
    if (floor > 0) std::printf("  ratio: the evaluator takes %.2fx the floor's time\n", corpus / floor);
    double learnt = reporter.NanosecondsPerExpression("BM_CorpusEvaluateLearnt");
    double floorLearnt = reporter.NanosecondsPerExpression("BM_CorpusFloorLearnt");
    if (learnt > 0 && floorLearnt > 0) {
        std::printf("each line %d times in a row, the branches learnt; nanoseconds per evaluation (median):\n",
                    kLearntRepeats);
        std::printf("  vazuvevo2 EvaluateExpression  %10.1f\n", learnt);
        std::printf("  floor: bytes + libm calls     %10.1f\n", floorLearnt);
        // The difference between one pass of fresh lines and the repeated ones is what each line
        // costs before its branches are learnt.
        std::printf("  ratio: %.2fx; fresh text costs the evaluator %.1f ns more per line\n", learnt / floorLearnt,
                    corpus - learnt);
    }
    benchmark::Shutdown();
    return 0;
}
