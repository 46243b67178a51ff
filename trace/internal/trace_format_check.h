// Internal to the trace macros (trace/trace_macros.h): the compile-time check of a format
// against the types of its arguments. Included by that header only; its names may change.
#ifndef KEZTRACE2_TRACE_INTERNAL_TRACE_FORMAT_CHECK_H
#define KEZTRACE2_TRACE_INTERNAL_TRACE_FORMAT_CHECK_H

// The format check. It uses no standard header, so that hosts built without a C++ library
// can include it too.
namespace kez::trace_format {

// What an argument is once passed through "...".
enum class Kind : unsigned char {
    kInt32,         // an integer or enumeration of at most 32 bits
    kInt64,         // one of 64 bits
    kDouble,        // float or double
    kWideString,    // pointer to wchar_t
    kNarrowString,  // pointer to char, signed char or unsigned char
    kPointer,       // any other pointer
    kNull,          // nullptr
    kOther,         // long double, classes, member pointers, ...
};

template <typename T>
struct RemoveCv {
    using Type = T;
};
template <typename T>
struct RemoveCv<const T> {
    using Type = T;
};
template <typename T>
struct RemoveCv<volatile T> {
    using Type = T;
};
template <typename T>
struct RemoveCv<const volatile T> {
    using Type = T;
};

template <typename T>
struct IsInteger {
    static constexpr bool kValue = __is_enum(T);
};
#define KEZ_TRACE_INTEGER(T)                 \
    template <>                              \
    struct IsInteger<T> {                    \
        static constexpr bool kValue = true; \
    }
KEZ_TRACE_INTEGER(bool);
KEZ_TRACE_INTEGER(char);
KEZ_TRACE_INTEGER(signed char);
KEZ_TRACE_INTEGER(unsigned char);
KEZ_TRACE_INTEGER(wchar_t);
KEZ_TRACE_INTEGER(char16_t);
KEZ_TRACE_INTEGER(char32_t);
KEZ_TRACE_INTEGER(short);
KEZ_TRACE_INTEGER(unsigned short);
KEZ_TRACE_INTEGER(int);
KEZ_TRACE_INTEGER(unsigned int);
KEZ_TRACE_INTEGER(long);
KEZ_TRACE_INTEGER(unsigned long);
KEZ_TRACE_INTEGER(long long);
KEZ_TRACE_INTEGER(unsigned long long);
#if defined(__cpp_char8_t)
KEZ_TRACE_INTEGER(char8_t);
#endif
#undef KEZ_TRACE_INTEGER

template <typename T>
struct IsWideChar {
    static constexpr bool kValue = false;
};
template <>
struct IsWideChar<wchar_t> {
    static constexpr bool kValue = true;
};
template <typename T>
struct IsNarrowChar {
    static constexpr bool kValue = false;
};
template <>
struct IsNarrowChar<char> {
    static constexpr bool kValue = true;
};
template <>
struct IsNarrowChar<signed char> {
    static constexpr bool kValue = true;
};
template <>
struct IsNarrowChar<unsigned char> {
    static constexpr bool kValue = true;
};

template <typename T>
struct KindOf {
    static constexpr Kind Of() {
        if constexpr (IsInteger<T>::kValue) {
            return sizeof(T) <= 4 ? Kind::kInt32 : sizeof(T) == 8 ? Kind::kInt64 : Kind::kOther;
        } else {
            return Kind::kOther;
        }
    }
    static constexpr Kind kValue = Of();
};
template <>
struct KindOf<float> {
    static constexpr Kind kValue = Kind::kDouble;
};
template <>
struct KindOf<double> {
    static constexpr Kind kValue = Kind::kDouble;
};
template <>
struct KindOf<decltype(nullptr)> {
    static constexpr Kind kValue = Kind::kNull;
};
template <typename T>
struct KindOf<T*> {
    using Pointee = typename RemoveCv<T>::Type;
    static constexpr Kind kValue = IsWideChar<Pointee>::kValue     ? Kind::kWideString
                                   : IsNarrowChar<Pointee>::kValue ? Kind::kNarrowString
                                                                   : Kind::kPointer;
};

template <int kIndex, typename... Args>
struct At {
    using Type = void;
};
template <typename First, typename... Rest>
struct At<0, First, Rest...> {
    using Type = First;
};
template <int kIndex, typename First, typename... Rest>
struct At<kIndex, First, Rest...> : At<kIndex - 1, Rest...> {};

// The arguments' types as "..." receives them: the lambda in KEZ_TRACE returns Types(args),
// whose by-value parameters decay arrays and functions and drop const.
template <typename... Args>
struct TypeList {
    static constexpr int kCount = sizeof...(Args);
    static constexpr Kind kKinds[sizeof...(Args) + 1] = {KindOf<typename RemoveCv<Args>::Type>::kValue...,
                                                         Kind::kOther};
    template <int kIndex>
    using Type = typename At<kIndex, Args...>::Type;
};
template <typename Format, typename... Args>
constexpr TypeList<Args...> Types(Format, Args...) {
    return {};
}

enum class Problem : unsigned char {
    kNone,
    kInt32,
    kInt64,
    kPointerSized,
    kCharacter,
    kWideString,
    kNarrowString,
    kPointer,
    kDouble,
    kStar,
    kMissing,
    kLeftOver,
    // From here on the directive itself is refused, whatever the argument.
    kNotAllowed,
    kNotSupported,
    kUnknown,
    kUnfinished,
};

constexpr int kSpelled = 12;

struct Verdict {
    Problem problem = Problem::kNone;
    int argument = 0;                   // from 1, the first after the format
    char directive[kSpelled + 1] = {};  // as written, ASCII; a longer one keeps its last character
};

enum class Size : unsigned char { kNone, kH, kL, kLL, kW, kI, kI32, kI64, kUnsupported };

constexpr bool Fits(Problem need, Kind kind) {
    switch (need) {
    case Problem::kInt32:
    case Problem::kCharacter:
    case Problem::kStar: return kind == Kind::kInt32;
    case Problem::kInt64: return kind == Kind::kInt64;
    case Problem::kPointerSized: return kind == (sizeof(void*) == 8 ? Kind::kInt64 : Kind::kInt32);
    case Problem::kDouble: return kind == Kind::kDouble;
    case Problem::kWideString: return kind == Kind::kWideString || kind == Kind::kNull;
    case Problem::kNarrowString: return kind == Kind::kNarrowString || kind == Kind::kNull;
    case Problem::kPointer:
        return kind == Kind::kWideString || kind == Kind::kNarrowString || kind == Kind::kPointer ||
               kind == Kind::kNull;
    default: return false;
    }
}

// What a conversion with a size modifier takes: one of the argument problems, or why the
// directive itself is refused.
constexpr Problem Needs(wchar_t conversion, Size size) {
    if (size == Size::kUnsupported) return Problem::kNotSupported;
    switch (conversion) {
    case L'd':
    case L'i':
    case L'o':
    case L'u':
    case L'x':
    case L'X':
        switch (size) {
        case Size::kNone:
        case Size::kH:
        case Size::kL:
        case Size::kI32: return Problem::kInt32;
        case Size::kLL:
        case Size::kI64: return Problem::kInt64;
        case Size::kI: return Problem::kPointerSized;
        default: return Problem::kNotSupported;
        }
    case L'c':
    case L'C':
        return size == Size::kNone || size == Size::kH || size == Size::kL || size == Size::kW ? Problem::kCharacter
                                                                                               : Problem::kNotSupported;
    case L's':
    case L'S': {
        if (size == Size::kL || size == Size::kW) return Problem::kWideString;
        if (size == Size::kH) return Problem::kNarrowString;
        if (size != Size::kNone) return Problem::kNotSupported;
        return conversion == L's' ? Problem::kWideString : Problem::kNarrowString;
    }
    case L'p': return size == Size::kNone ? Problem::kPointer : Problem::kNotSupported;
    case L'e':
    case L'E':
    case L'f':
    case L'g':
    case L'G': return size == Size::kNone || size == Size::kL ? Problem::kDouble : Problem::kNotSupported;
    case L'n': return Problem::kNotAllowed;
    case 0: return Problem::kUnfinished;
    default: return Problem::kUnknown;
    }
}

constexpr bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

constexpr Verdict Refuse(Problem problem, int argument, const wchar_t* start, const wchar_t* end) {
    Verdict verdict;
    verdict.problem = problem;
    verdict.argument = argument;
    int length = static_cast<int>(end - start);
    for (int i = 0; i < length && i < kSpelled; ++i) {
        wchar_t c = i == kSpelled - 1 ? end[-1] : start[i];
        verdict.directive[i] = c > 0 && c < 127 ? static_cast<char>(c) : '?';
    }
    return verdict;
}

// One pass over the format, as the formatter reads it, taking arguments as it goes.
constexpr Verdict Check(const wchar_t* format, const Kind* kinds, int count) {
    int next = 0;
    for (const wchar_t* p = format; *p;) {
        if (*p++ != L'%') continue;
        const wchar_t* start = p - 1;
        if (*p == L'%') {
            ++p;
            continue;
        }
        // Where the directive ends, for its spelling, before any argument is looked at.
        const wchar_t* q = p;
        while (*q == L'-' || *q == L'+' || *q == L' ' || *q == L'#' || *q == L'0') ++q;
        int stars = 0;
        for (int field = 0; field < 2; ++field) {  // the width, then the precision after a '.'
            if (field == 1) {
                if (*q != L'.') break;
                ++q;
            }
            if (*q == L'*') {
                ++stars;
                ++q;
            } else {
                while (IsDigit(*q)) ++q;
            }
        }
        Size size = Size::kNone;
        if (*q == L'h') {
            size = q[1] == L'h' ? Size::kUnsupported : Size::kH;
            q += size == Size::kH ? 1 : 2;
        } else if (*q == L'l') {
            size = q[1] == L'l' ? Size::kLL : Size::kL;
            q += size == Size::kLL ? 2 : 1;
        } else if (*q == L'w') {
            size = Size::kW;
            ++q;
        } else if (*q == L'I') {
            bool bits64 = q[1] == L'6' && q[2] == L'4';
            bool bits32 = q[1] == L'3' && q[2] == L'2';
            size = bits64 ? Size::kI64 : bits32 ? Size::kI32 : Size::kI;
            q += bits64 || bits32 ? 3 : 1;
        } else if (*q == L'z' || *q == L'j' || *q == L't' || *q == L'L' || *q == L'q' || *q == L'F' || *q == L'N') {
            size = Size::kUnsupported;
            ++q;
        }
        wchar_t conversion = *q;
        const wchar_t* end = conversion ? q + 1 : q;
        Problem need = Needs(conversion, size);
        if (need >= Problem::kNotAllowed) return Refuse(need, next + 1, start, end);
        for (int i = 0; i < stars; ++i, ++next) {
            if (next >= count) return Refuse(Problem::kMissing, next + 1, start, end);
            if (!Fits(Problem::kStar, kinds[next])) return Refuse(Problem::kStar, next + 1, start, end);
        }
        if (next >= count) return Refuse(Problem::kMissing, next + 1, start, end);
        if (!Fits(need, kinds[next])) return Refuse(need, next + 1, start, end);
        ++next;
        p = end;
    }
    if (next < count) return Refuse(Problem::kLeftOver, next + 1, format, format);
    return Verdict{};
}

// The names the compiler prints for a refused statement: the instantiation of
// argument<N>::directive<'%', ...>::<what was wrong> carries the static assertion.
template <typename>
constexpr bool kNever = false;
#define KEZ_TRACE_FORMAT_MESSAGE                                                                            \
    "KEZ_TRACE: the format does not fit the arguments; the instantiation argument<N>::directive<...>::... " \
    "in this error names the argument (from 1, after the format), its directive and what is wrong"

template <int kArgument>
struct argument {
    template <char... kDirective>
    struct directive {
// A refusal about the argument's type names the type; one about the directive does not.
#define KEZ_TRACE_REFUSAL(name)                                 \
    template <typename Given>                                   \
    struct name {                                               \
        static_assert(kNever<Given>, KEZ_TRACE_FORMAT_MESSAGE); \
    }
#define KEZ_TRACE_DIRECTIVE_REFUSAL(name)                           \
    struct name {                                                   \
        static_assert(kNever<directive>, KEZ_TRACE_FORMAT_MESSAGE); \
    }
        KEZ_TRACE_REFUSAL(takes_a_32_bit_integer_not);
        KEZ_TRACE_REFUSAL(takes_a_64_bit_integer_not);
        KEZ_TRACE_REFUSAL(takes_a_pointer_sized_integer_not);
        KEZ_TRACE_REFUSAL(takes_a_character_not);
        KEZ_TRACE_REFUSAL(takes_a_wide_string_not);
        KEZ_TRACE_REFUSAL(takes_a_narrow_string_not);
        KEZ_TRACE_REFUSAL(takes_a_pointer_not);
        KEZ_TRACE_REFUSAL(takes_a_double_not);
        KEZ_TRACE_REFUSAL(takes_an_int_for_its_star_not);
        KEZ_TRACE_DIRECTIVE_REFUSAL(is_missing_its_argument);
        KEZ_TRACE_DIRECTIVE_REFUSAL(is_not_allowed);
        KEZ_TRACE_DIRECTIVE_REFUSAL(is_not_supported_by_the_formatter);
        KEZ_TRACE_DIRECTIVE_REFUSAL(is_not_a_known_directive);
        KEZ_TRACE_DIRECTIVE_REFUSAL(is_not_finished_at_the_end_of_the_format);
#undef KEZ_TRACE_DIRECTIVE_REFUSAL
    };
    KEZ_TRACE_REFUSAL(has_no_directive);
#undef KEZ_TRACE_REFUSAL
};
#undef KEZ_TRACE_FORMAT_MESSAGE

template <typename Chars, char... kRest>
struct Spell;
template <char... kDone>
struct Chars {};
template <char... kDone>
struct Spell<Chars<kDone...>> {
    using Type = Chars<kDone...>;
};
template <char... kDone, char... kRest>
struct Spell<Chars<kDone...>, 0, kRest...> {
    using Type = Chars<kDone...>;
};
template <char... kDone, char kNext, char... kRest>
struct Spell<Chars<kDone...>, kNext, kRest...> : Spell<Chars<kDone..., kNext>, kRest...> {};

// Instantiates the one refusal that names the problem.
template <Problem kProblem, int kArgument, typename Given, typename Spelled>
struct Refusal;
template <Problem kProblem, int kArgument, typename Given, char... kDirective>
struct Refusal<kProblem, kArgument, Given, Chars<kDirective...>> {
    using Directive = typename argument<kArgument>::template directive<kDirective...>;
    static constexpr int Name() {
#define KEZ_TRACE_NAME(problem, name) \
    if constexpr (kProblem == Problem::problem) return sizeof(typename Directive::template name<Given>)
#define KEZ_TRACE_DIRECTIVE_NAME(problem, name) \
    if constexpr (kProblem == Problem::problem) return sizeof(typename Directive::name)
        KEZ_TRACE_NAME(kInt32, takes_a_32_bit_integer_not);
        else KEZ_TRACE_NAME(kInt64, takes_a_64_bit_integer_not);
        else KEZ_TRACE_NAME(kPointerSized, takes_a_pointer_sized_integer_not);
        else KEZ_TRACE_NAME(kCharacter, takes_a_character_not);
        else KEZ_TRACE_NAME(kWideString, takes_a_wide_string_not);
        else KEZ_TRACE_NAME(kNarrowString, takes_a_narrow_string_not);
        else KEZ_TRACE_NAME(kPointer, takes_a_pointer_not);
        else KEZ_TRACE_NAME(kDouble, takes_a_double_not);
        else KEZ_TRACE_NAME(kStar, takes_an_int_for_its_star_not);
        else KEZ_TRACE_DIRECTIVE_NAME(kMissing, is_missing_its_argument);
        else KEZ_TRACE_DIRECTIVE_NAME(kNotAllowed, is_not_allowed);
        else KEZ_TRACE_DIRECTIVE_NAME(kNotSupported, is_not_supported_by_the_formatter);
        else KEZ_TRACE_DIRECTIVE_NAME(kUnknown, is_not_a_known_directive);
        else KEZ_TRACE_DIRECTIVE_NAME(kUnfinished, is_not_finished_at_the_end_of_the_format);
        else return sizeof(typename argument<kArgument>::template has_no_directive<Given>);
#undef KEZ_TRACE_NAME
#undef KEZ_TRACE_DIRECTIVE_NAME
    }
};

// Whether the format, as the preprocessor spells it, is a wide string literal (or several,
// joined). Its type cannot tell: a reference to an array has the type of a literal, but no
// value at compile time.
constexpr bool WrittenAsLiteral(const char* spelling) {
    while (*spelling == '(' || *spelling == ' ') ++spelling;
    if (*spelling++ != 'L') return false;
    if (*spelling == 'R') ++spelling;
    return *spelling == '"';
}

// Instantiated, never called: KEZ_TRACE takes the size of its result. `format` returns the
// format and is called only here, at compile time.
template <bool kLiteral, typename List, typename FormatLambda>
constexpr auto Checked(FormatLambda format) {
    if constexpr (kLiteral) {
        constexpr Verdict verdict = Check(format(), List::kKinds, List::kCount);
        if constexpr (verdict.problem != Problem::kNone) {
            static_assert(kSpelled == 12, "one template argument per character below");
            using Spelled = typename Spell<Chars<>, verdict.directive[0], verdict.directive[1], verdict.directive[2],
                                           verdict.directive[3], verdict.directive[4], verdict.directive[5],
                                           verdict.directive[6], verdict.directive[7], verdict.directive[8],
                                           verdict.directive[9], verdict.directive[10], verdict.directive[11]>::Type;
            return Refusal<verdict.problem, verdict.argument, typename List::template Type<verdict.argument - 1>,
                           Spelled>::Name();
        }
    }
    return 0;
}

}  // namespace kez::trace_format

#endif
