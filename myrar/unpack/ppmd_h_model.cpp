/*
 * Decodes one byte at a time from an adaptive context model whose contexts and states are offsets
 * into the PpmdHeap block. decodeSymbol first tries the current context, using decodeSymbol1 for a
 * context with a statistics array or decodeBinSymbol for a context with one inline state. On an
 * escape it follows suffix links to shorter contexts and runs decodeSymbol2 on each one, skipping
 * symbols already ruled out. It then calls updateModel, which adds the symbol to every context it
 * escaped from and builds longer contexts through createSuccessors. charMask_ marks a symbol as
 * excluded when its entry equals escCount_, so raising escCount_ clears every mark at once.
 * startBlock must succeed before decodeSymbol returns symbols, and any failure to get memory
 * restarts the model from the root.
 */
#include "myrar/unpack/ppmd_h_model.h"

#include <cstring>

namespace myrar::unpack {
namespace {

// Adaptive averages are kept scaled by 2^7. binMean divides by 128 with rounding, and a See2 stops
// adapting once its shift reaches 7.
constexpr int kPeriodBits = 7;
constexpr unsigned kTotalBits = 14;
// In decodeBinSymbol a hit adds this to the probability, and binMean takes part of it back.
constexpr std::uint32_t kInterval = 1u << 7;
// Binary probabilities are out of 2^14 = 16384, which matches the 14 bits that decodeBinSymbol
// asks the coder for.
constexpr std::uint32_t kBinScale = 1u << kTotalBits;
// A state whose frequency goes above this triggers rescale. Freq is one byte, so a value of 124
// plus 4 still fits.
constexpr std::uint32_t kMaxFreq = 124;
// initRL_ becomes -min(maxOrder_, 12) - 1. For example, order 6 starts runLength_ at -7.
constexpr int kMaxOrderWithoutRunLimit = 12;
// The root context holds every byte value. makeEscFreq2 recognises it by this count, and restart
// sizes its array as 256 × 6 bytes = 1536 bytes = 128 units.
constexpr std::uint32_t kRootSymbols = 256;

// Block header flags.
constexpr std::uint32_t kFlagOrderMask = 0x1F;
constexpr std::uint32_t kFlagRestart = 0x20;
constexpr std::uint32_t kFlagEscape = 0x40;
// Order fields above 16 grow by three per step. Field 20 gives order 21, which becomes 16 + 5 × 3
// = 31, and the top field 31 gives 16 + 16 × 3 = 64, which equals kMaxOrder.
constexpr int kOrderLinearLimit = 16;

const std::uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                      0x64A1, 0x5ABC, 0x6632, 0x6051};
const std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// Mean of an adaptive binary probability, rounded.
std::uint32_t binMean(std::uint32_t summ) {
    // Rounded summ / 128. For example, summ 1000 gives (1000 + 32) >> 7 = 8.
    return (summ + (1u << (kPeriodBits - 2))) >> kPeriodBits;
}

} // namespace

// summ holds value scaled by 2^shift. For example, init(10) gives summ 80 with shift 3.
void PpmdModel::See2::init(std::uint32_t value) {
    shift = kPeriodBits - 4;
    summ = static_cast<std::uint16_t>(value << shift);
    count = 4;
}

// Returns summ >> shift and also subtracts it from summ, so each read decays the average. The
// result is never 0, because a zero is turned into 1. decodeSymbol2 adds the scale back into summ
// on an escape.
std::uint32_t PpmdModel::See2::mean() {
    std::uint32_t r = summ >> shift;
    summ = static_cast<std::uint16_t>(summ - r);
    return r + (r == 0);
}

// Doubling summ while shift grows by one leaves the mean unchanged and makes later steps finer.
// For example, at shift 3 the next countdown is 3 << 3 = 24 hits. At shift 7 nothing changes any
// more, which is what freezes dummySee2_.
void PpmdModel::See2::update() {
    if (shift < kPeriodBits && --count == 0) {
        summ = static_cast<std::uint16_t>(summ + summ);
        count = static_cast<std::uint8_t>(3 << shift++);
    }
}

PpmdModel::PpmdModel() {
    // ns2BsIndex_ maps a count minus one to a column offset: 0→0, 1→2, 2..10→4, and 11..255→6.
    ns2BsIndex_[0] = 0;
    ns2BsIndex_[1] = 2;
    std::memset(ns2BsIndex_ + 2, 4, 9);
    std::memset(ns2BsIndex_ + 11, 6, 256 - 11);
    int i = 0;
    for (; i < 3; ++i) {
        ns2Index_[i] = static_cast<std::uint8_t>(i);
    }
    // From index 3 on, runs of length 1, 2, 3, … take values 3, 4, 5, …. Runs 1 to 21 fill indices
    // 3..233, and the value-24 run of 22 fills 234..255. The top value 24 therefore stays inside
    // the 25 rows of see2_.
    for (int m = i, k = 1, step = 1; i < 256; ++i) {
        ns2Index_[i] = static_cast<std::uint8_t>(m);
        if (--k == 0) {
            k = ++step;
            ++m;
        }
    }
    // Symbols 0x40 and above get flag 8. That flag then adds 8 or 16 to the table columns.
    std::memset(hb2Flag_, 0, 0x40);
    std::memset(hb2Flag_ + 0x40, 0x08, 0x100 - 0x40);
    // Shift 7 makes update a no-op. The count and summ are never read, because makeEscFreq2 sets
    // the scale itself for this entry.
    dummySee2_.shift = kPeriodBits;
    dummySee2_.summ = 0;
    dummySee2_.count = 64;
    std::memset(see2_, 0, sizeof(see2_));
    std::memset(binSumm_, 0, sizeof(binSumm_));
}

// With minContext_ at 0, a later block without the restart flag is refused by startBlock.
void PpmdModel::reset() {
    heap_.release();
    minContext_ = maxContext_ = foundState_ = 0;
}

// Saves a, overwrites it with b, then writes the saved fields into b.
void PpmdModel::swapStates(std::uint32_t a, std::uint32_t b) {
    std::uint8_t sa = sym(a), fa = freq(a);
    std::uint32_t ua = successor(a);
    copyState(a, b);
    setSym(b, sa);
    setFreq(b, fa);
    setSuccessor(b, ua);
}

// escCount_ 1 against a zeroed mask means no symbol counts as excluded.
void PpmdModel::clearMask() {
    escCount_ = 1;
    std::memset(charMask_, 0, sizeof(charMask_));
}

void PpmdModel::restart() {
    std::memset(charMask_, 0, sizeof(charMask_));
    heap_.clear();
    // Clearing the heap drops all contexts at once. Every offset held from before (contexts,
    // foundState_) is therefore replaced below.
    initRL_ = -(maxOrder_ < kMaxOrderWithoutRunLimit ? maxOrder_ : kMaxOrderWithoutRunLimit) - 1;
    minContext_ = maxContext_ = heap_.allocContext();
    orderFall_ = maxOrder_;
    setSuffix(minContext_, 0);
    setNumStats(minContext_, kRootSymbols);
    setSummFreq(minContext_, kRootSymbols + 1);
    // Two 6-byte states fit in one 12-byte unit, so 256 states take 128 units.
    std::uint32_t root = heap_.allocUnits(kRootSymbols / 2);
    foundState_ = root;
    setStats(minContext_, root);
    for (std::uint32_t i = 0; i < kRootSymbols; ++i) {
        std::uint32_t s = root + i * kStateSize;
        setSym(s, static_cast<std::uint8_t>(i));
        setFreq(s, 1);
        setSuccessor(s, 0);
    }
    runLength_ = initRL_;
    prevSuccess_ = 0;
    for (int i = 0; i < 128; ++i) {
        for (int k = 0; k < 8; ++k) {
            // Each of the eight seeds fills columns k, k+8, …, k+56. Larger rows i divide it by
            // more, so they start nearer kBinScale.
            for (int m = 0; m < 64; m += 8) {
                binSumm_[i][k + m] =
                    static_cast<std::uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
            }
        }
    }
    // Row i starts with a mean of 5i + 10, so row 0 starts at 10 and row 24 at 130.
    for (int i = 0; i < 25; ++i) {
        for (int k = 0; k < 16; ++k) {
            see2_[i][k].init(5 * i + 10);
        }
    }
}

void PpmdModel::startModel(int maxOrder) {
    escCount_ = 1;
    maxOrder_ = maxOrder;
    restart();
}

// The header bytes are read in a fixed order: flags, then the memory byte (only on restart), then
// the escape byte (only when flagged). Only after that does the range decoder start. Continuing
// without the restart flag needs a live model left by the previous block.
bool PpmdModel::startBlock(ByteInput& input, int& escape) {
    std::uint32_t flags = input.nextByte();
    bool restartModel = (flags & kFlagRestart) != 0;
    std::uint32_t megabytes = 0;
    if (restartModel) {
        // The memory byte holds size minus one, so 0..255 means 1..256 MiB.
        megabytes = input.nextByte() + 1;
    } else if (!heap_.reserved() || minContext_ == 0) {
        return false;
    }
    if (flags & kFlagEscape) {
        escape = static_cast<int>(input.nextByte());
    }
    coder_.start(input);
    if (restartModel) {
        int order = static_cast<int>(flags & kFlagOrderMask) + 1;
        if (order > kOrderLinearLimit) {
            order = kOrderLinearLimit + (order - kOrderLinearLimit) * 3;
        }
        // Order 1 is refused. A failed reservation drops the model entirely, so the next block
        // needs a restart too.
        if (order == 1 || !heap_.reserve(megabytes)) {
            reset();
            return false;
        }
        startModel(order);
    }
    return minContext_ != 0;
}

// Walks suffix links from minContext_ and collects states for the found symbol whose successor
// still equals upBranch, a text offset. It stops at the first state whose successor differs, and
// that successor becomes the base context. It then builds one-state contexts upward from the base
// and links each collected state to its new context. With skip set, foundState_ itself is not
// collected. A nonzero p1 is the state updateModel already found in the first suffix. A return of
// 0 means failure and makes the caller restart.
std::uint32_t PpmdModel::createSuccessors(bool skip, std::uint32_t p1) {
    std::uint32_t pc = minContext_;
    std::uint32_t upBranch = successor(foundState_);
    std::uint8_t fsSym = sym(foundState_);
    std::uint32_t ps[kMaxOrder];
    int n = 0;
    if (!skip) {
        ps[n++] = foundState_;
        if (suffix(pc) == 0) {
            goto chainDone;
        }
    }
    {
        bool haveP = p1 != 0;
        std::uint32_t p = p1;
        do {
            pc = suffix(pc);
            if (!isContext(pc)) {
                return 0;
            }
            if (!haveP) {
                if (numStats(pc) != 1) {
                    p = stats(pc);
                    std::uint32_t left = numStats(pc);
                    while (sym(p) != fsSym) {
                        if (--left == 0) {
                            return 0;
                        }
                        p += kStateSize;
                    }
                } else {
                    p = oneState(pc);
                }
            }
            haveP = false;
            if (successor(p) != upBranch) {
                pc = successor(p);
                break;
            }
            // ps holds at most kMaxOrder states, which matches the deepest order a header can ask
            // for.
            if (n >= kMaxOrder) {
                return 0;
            }
            ps[n++] = p;
        } while (suffix(pc) != 0);
    }
chainDone:
    if (n == 0) {
        return pc;
    }
    if (!isContext(pc)) {
        return 0;
    }
    // upBranch points into the text at the byte that followed this context's last occurrence. That
    // byte becomes the new state's symbol, and its successor is the next text byte.
    std::uint8_t upSym = heap_.get8(upBranch);
    std::uint32_t upSuccessor = upBranch + 1;
    std::uint32_t upFreq;
    if (numStats(pc) != 1) {
        std::uint32_t p = stats(pc);
        std::uint32_t left = numStats(pc);
        while (sym(p) != upSym) {
            if (--left == 0) {
                return 0;
            }
            p += kStateSize;
        }
        // Derives the new state's frequency from the symbol's share in the base context. For
        // example, freq 10, summFreq 40 and 5 states give cf 9 and s0 26. Since 18 ≤ 26, upFreq =
        // 1 + (45 > 26) = 2. With cf 20 and s0 10, upFreq = 1 + 69/20 = 4.
        std::uint32_t cf = freq(p) - 1u;
        std::uint32_t s0 = summFreq(pc) - numStats(pc) - cf;
        if (s0 == 0) {
            s0 = 1;
        }
        upFreq = 1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0)));
    } else {
        upFreq = freq(oneState(pc));
    }
    do {
        std::uint32_t child = heap_.allocContext();
        if (child == 0) {
            return 0;
        }
        setNumStats(child, 1);
        std::uint32_t one = oneState(child);
        setSym(one, upSym);
        setFreq(one, upFreq);
        setSuccessor(one, upSuccessor);
        setSuffix(child, pc);
        // Filled from the deepest collected state backward, so each new child's suffix is the
        // context built just before it.
        setSuccessor(ps[--n], child);
        pc = child;
    } while (n != 0);
    return pc;
}

// Runs after a symbol is found. It credits the symbol in the next shorter context, advances the
// text, and adds the symbol to every context between maxContext_ and minContext_ that escaped. If
// the heap runs out, it restarts the whole model, and escCount_ 0 then tells decodeSymbol to clear
// the mask.
void PpmdModel::updateModel() {
    const std::uint8_t fsSym = sym(foundState_);
    const std::uint32_t fsFreq = freq(foundState_);
    std::uint32_t fsSuccessor = successor(foundState_);
    std::uint32_t p = 0;
    std::uint32_t pc = suffix(minContext_);
    // Only frequent-enough contexts are skipped. The suffix must contain the symbol, so a missing
    // one is treated as corrupt and restarts.
    if (fsFreq < kMaxFreq / 4 && pc != 0) {
        if (numStats(pc) != 1) {
            p = stats(pc);
            if (sym(p) != fsSym) {
                std::uint32_t left = numStats(pc);
                do {
                    p += kStateSize;
                    if (--left == 0) {
                        restart();
                        escCount_ = 0;
                        return;
                    }
                } while (sym(p) != fsSym);
                if (freq(p) >= freq(p - kStateSize)) {
                    swapStates(p, p - kStateSize);
                    p -= kStateSize;
                }
            }
            if (freq(p) < kMaxFreq - 9) {
                setFreq(p, freq(p) + 2u);
                setSummFreq(pc, summFreq(pc) + 2);
            }
        } else {
            p = oneState(pc);
            setFreq(p, freq(p) + (freq(p) < 32 ? 1u : 0u));
        }
    }

    std::uint32_t successorText;
    std::uint32_t ns;
    std::uint32_t s0;
    // At full order only the successor contexts are built. No text is written and no escaped
    // contexts are updated.
    if (orderFall_ == 0) {
        minContext_ = maxContext_ = createSuccessors(true, p);
        setSuccessor(foundState_, minContext_);
        if (minContext_ == 0) {
            goto restartModel;
        }
        return;
    }
    // putText fails when the text would run into the units, and that forces a restart.
    if (!heap_.putText(fsSym)) {
        goto restartModel;
    }
    successorText = heap_.text();
    if (fsSuccessor != 0) {
        // A successor at or below the text top is still a text offset, not a context, so real
        // contexts must be built for it.
        if (fsSuccessor <= heap_.text()) {
            fsSuccessor = createSuccessors(false, p);
            if (fsSuccessor == 0) {
                goto restartModel;
            }
        }
        // Once the order gap closes, new states point straight at the successor context instead of
        // the text. In that case, if there were escaped contexts, the byte just written is taken
        // back.
        if (--orderFall_ == 0) {
            successorText = fsSuccessor;
            if (maxContext_ != minContext_) {
                heap_.unputText();
            }
        }
    } else {
        setSuccessor(foundState_, successorText);
        fsSuccessor = minContext_;
    }

    ns = numStats(minContext_);
    // Frequency mass of minContext_ outside the found state.
    s0 = summFreq(minContext_) - ns - (fsFreq - 1);
    for (pc = maxContext_; pc != minContext_; pc = suffix(pc)) {
        if (!isContext(pc) || heap_.broken()) {
            goto restartModel;
        }
        std::uint32_t ns1 = numStats(pc);
        if (ns1 != 1) {
            // Two states share a unit, so an even count means the array is full. For example, 4
            // states fill 2 units and expand to 3, which holds 5 or 6.
            if ((ns1 & 1) == 0) {
                std::uint32_t moved = heap_.expandUnits(stats(pc), ns1 >> 1);
                if (moved == 0) {
                    goto restartModel;
                }
                setStats(pc, moved);
            }
            // For example, ns1 2, ns 10 and sf 12 give (4 < 10) + 2 × ((8 ≤ 10) & (12 ≤ 16)) = +3.
            std::uint32_t sf = summFreq(pc);
            sf += (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (sf <= 8 * ns1));
            setSummFreq(pc, sf);
        } else {
            // A one-state context keeps its state inline, so the state moves into a fresh unit
            // before a second one can be appended.
            std::uint32_t one = heap_.allocUnits(1);
            if (one == 0) {
                goto restartModel;
            }
            copyState(one, oneState(pc));
            setStats(pc, one);
            if (freq(one) < kMaxFreq / 4 - 1) {
                setFreq(one, freq(one) * 2u);
            } else {
                setFreq(one, kMaxFreq - 4);
            }
            setSummFreq(pc, freq(one) + initEsc_ + (ns > 3));
        }
        // The new symbol's frequency grows with its share in minContext_. For example, fsFreq 3,
        // summFreq 20 and s0 30 give cf 156 and sf 50. Since 156 < 300, cf = 1 + 1 + 0 = 2, and
        // summFreq grows by 3.
        std::uint32_t cf = 2 * fsFreq * (summFreq(pc) + 6);
        std::uint32_t sf = s0 + summFreq(pc);
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            setSummFreq(pc, summFreq(pc) + 3);
        } else {
            cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
            setSummFreq(pc, summFreq(pc) + cf);
        }
        // Appended after the last state. The unit check above guarantees room for it.
        std::uint32_t added = stats(pc) + ns1 * kStateSize;
        setSuccessor(added, successorText);
        setSym(added, fsSym);
        setFreq(added, cf);
        setNumStats(pc, ns1 + 1);
    }
    maxContext_ = minContext_ = fsSuccessor;
    return;

restartModel:
    restart();
    escCount_ = 0;
}

// Halves every frequency in the context, rounding up when orderFall_ is nonzero. Insertion sort
// keeps the array in descending order, and zero-frequency states at the tail are dropped. escFreq
// tracks the summFreq not covered by state frequencies, and half of it, rounded up, is added back.
// A found state outside the array marks the heap broken instead.
void PpmdModel::rescale(std::uint32_t context) {
    const std::uint32_t oldNs = numStats(context);
    const std::uint32_t first = stats(context);
    if (foundState_ < first || foundState_ >= first + oldNs * kStateSize) {
        heap_.markBroken();
        return;
    }
    // Moves the found state to the front before it gets the +4 bonus.
    for (std::uint32_t p = foundState_; p != first; p -= kStateSize) {
        swapStates(p, p - kStateSize);
    }
    setFreq(first, freq(first) + 4u);
    setSummFreq(context, summFreq(context) + 4);
    int escFreq = static_cast<int>(summFreq(context)) - freq(first);
    const std::uint32_t adder = orderFall_ != 0 ? 1 : 0;
    setFreq(first, (freq(first) + adder) >> 1);
    std::uint32_t summ = freq(first);
    std::uint32_t p = first;
    for (std::uint32_t i = oldNs - 1; i != 0; --i) {
        p += kStateSize;
        escFreq -= freq(p);
        setFreq(p, (freq(p) + adder) >> 1);
        summ += freq(p);
        if (freq(p) > freq(p - kStateSize)) {
            std::uint8_t tSym = sym(p), tFreq = freq(p);
            std::uint32_t tSucc = successor(p);
            std::uint32_t p1 = p;
            do {
                copyState(p1, p1 - kStateSize);
                p1 -= kStateSize;
            } while (p1 != first && tFreq > freq(p1 - kStateSize));
            setSym(p1, tSym);
            setFreq(p1, tFreq);
            setSuccessor(p1, tSucc);
        }
    }
    setSummFreq(context, summ);
    // After sorting, zeros can only be at the tail, so counting back from the last state finds
    // them all.
    if (freq(p) == 0) {
        std::uint32_t zeros = 0;
        do {
            ++zeros;
            p -= kStateSize;
        } while (freq(p) == 0 && p != first);
        escFreq += static_cast<int>(zeros);
        setNumStats(context, oldNs - zeros);
        // With one state left, the context goes back to the inline form and its units are freed.
        // The state's frequency is halved once for each halving of escFreq until escFreq reaches 1
        // or below.
        if (numStats(context) == 1) {
            std::uint8_t tSym = sym(first);
            std::uint32_t tFreq = freq(first);
            std::uint32_t tSucc = successor(first);
            do {
                tFreq -= tFreq >> 1;
                escFreq >>= 1;
            } while (escFreq > 1);
            heap_.freeUnits(first, (oldNs + 1) >> 1);
            std::uint32_t one = oneState(context);
            setSym(one, tSym);
            setFreq(one, tFreq);
            setSuccessor(one, tSucc);
            foundState_ = one;
            return;
        }
    }
    escFreq -= escFreq >> 1;
    setSummFreq(context, summFreq(context) + static_cast<std::uint32_t>(escFreq));
    // For example, 5 states in 3 units reduced to 3 states need only 2 units, so the array
    // shrinks.
    std::uint32_t n0 = (oldNs + 1) >> 1, n1 = (numStats(context) + 1) >> 1;
    if (n0 != n1) {
        setStats(context, heap_.shrinkUnits(first, n0, n1));
    }
    foundState_ = stats(context);
}

// The state was found past the first slot of the array. It overtakes its predecessor when its
// frequency grows larger, which keeps the most frequent states near the front.
void PpmdModel::update1(std::uint32_t context, std::uint32_t p) {
    foundState_ = p;
    setFreq(p, freq(p) + 4u);
    setSummFreq(context, summFreq(context) + 4);
    if (freq(p) > freq(p - kStateSize)) {
        swapStates(p, p - kStateSize);
        foundState_ = p -= kStateSize;
        if (freq(p) > kMaxFreq) {
            rescale(context);
        }
    }
}

void PpmdModel::update2(std::uint32_t context, std::uint32_t p) {
    foundState_ = p;
    setFreq(p, freq(p) + 4u);
    setSummFreq(context, summFreq(context) + 4);
    if (freq(p) > kMaxFreq) {
        rescale(context);
    }
    // A new mask generation makes every earlier charMask_ mark stale without clearing the array.
    ++escCount_;
    runLength_ = initRL_;
}

// Counts below the summed state frequencies select a state, and counts from there up to summFreq
// mean escape. A false return means the coder gave a count past the scale or no previous state
// exists.
bool PpmdModel::decodeSymbol1(std::uint32_t context) {
    const std::uint32_t scale = summFreq(context);
    std::uint32_t p = stats(context);
    std::uint32_t count = coder_.currentCount(scale);
    if (count >= scale) {
        return false;
    }
    std::uint32_t hiCnt = freq(p);
    // The first state is a success when it holds more than half the scale. For example, 30 of 50
    // sets prevSuccess_ and lengthens the run.
    if (count < hiCnt) {
        prevSuccess_ = 2 * hiCnt > scale ? 1 : 0;
        runLength_ += static_cast<int>(prevSuccess_);
        coder_.consume(0, hiCnt);
        foundState_ = p;
        hiCnt += 4;
        setFreq(p, hiCnt);
        setSummFreq(context, summFreq(context) + 4);
        if (hiCnt > kMaxFreq) {
            rescale(context);
        }
        return true;
    }
    // foundState_ still holds the previous symbol's state here. hiBitsFlag_ needs it on the escape
    // path, so a missing one is refused.
    if (foundState_ == 0) {
        return false;
    }
    prevSuccess_ = 0;
    std::uint32_t left = numStats(context) - 1;
    for (;;) {
        p += kStateSize;
        hiCnt += freq(p);
        if (hiCnt > count) {
            break;
        }
        // Escape: every symbol of this context is masked, so shorter contexts can skip them.
        if (--left == 0) {
            hiBitsFlag_ = hb2Flag_[sym(foundState_)];
            coder_.consume(hiCnt, scale);
            charMask_[sym(p)] = escCount_;
            numMasked_ = numStats(context);
            foundState_ = 0;
            for (std::uint32_t i = numMasked_ - 1; i != 0; --i) {
                p -= kStateSize;
                charMask_[sym(p)] = escCount_;
            }
            return true;
        }
    }
    coder_.consume(hiCnt - freq(p), hiCnt);
    update1(context, p);
    return true;
}

void PpmdModel::decodeBinSymbol(std::uint32_t context) {
    std::uint32_t rs = oneState(context);
    hiBitsFlag_ = hb2Flag_[sym(foundState_)];
    // The row is the state's frequency minus one. The column packs prevSuccess_ (+1), the suffix's
    // count class (+0..6), the previous symbol's flag (+8) and this symbol's flag (+16). It also
    // adds +32 while runLength_ is negative, taken from its sign bit: for example, -7 >> 26 gives
    // 0x3F, whose 0x20 bit is set.
    std::uint32_t row = (freq(rs) - 1u) & 0x7F;
    std::uint32_t column = prevSuccess_ + ns2BsIndex_[(numStats(suffix(context)) - 1) & 0xFF] +
                           hiBitsFlag_ + 2 * hb2Flag_[sym(rs)] +
                           ((static_cast<std::uint32_t>(runLength_) >> 26) & 0x20);
    std::uint16_t& bs = binSumm_[row][column & 0x3F];
    if (coder_.currentShiftCount(kTotalBits) < bs) {
        foundState_ = rs;
        setFreq(rs, freq(rs) + (freq(rs) < 128 ? 1u : 0u));
        coder_.consume(0, bs);
        bs = static_cast<std::uint16_t>(bs + kInterval - binMean(bs));
        prevSuccess_ = 1;
        ++runLength_;
    } else {
        coder_.consume(bs, kBinScale);
        bs = static_cast<std::uint16_t>(bs - binMean(bs));
        // On escape, the remaining probability picks initEsc_. updateModel later uses that value
        // for the summFreq of the contexts it widens.
        initEsc_ = kExpEscape[bs >> 10];
        numMasked_ = 1;
        charMask_[sym(rs)] = escCount_;
        prevSuccess_ = 0;
        foundState_ = 0;
    }
}

PpmdModel::See2* PpmdModel::makeEscFreq2(std::uint32_t context, std::uint32_t diff,
                                         std::uint32_t& scale) {
    const std::uint32_t ns = numStats(context);
    // The root has no suffix to compare with, so a fixed escape weight of 1 is used.
    if (ns == kRootSymbols) {
        scale = 1;
        return &dummySee2_;
    }
    // The column packs four tests: fewer unmasked symbols than the suffix's extra states (+1), a
    // low frequency sum per state (+2), more masked than unmasked symbols (+4), and the previous
    // symbol's flag (+8).
    int suffixGap = static_cast<int>(numStats(suffix(context))) - static_cast<int>(ns);
    std::uint32_t column = (static_cast<int>(diff) < suffixGap ? 1 : 0) +
                           2 * (summFreq(context) < 11 * ns ? 1 : 0) +
                           4 * (numMasked_ > diff ? 1 : 0) + hiBitsFlag_;
    See2* see = &see2_[ns2Index_[(diff - 1) & 0xFF]][column & 0xF];
    scale = see->mean();
    return see;
}

bool PpmdModel::decodeSymbol2(std::uint32_t context) {
    const std::uint32_t ns = numStats(context);
    // Every symbol is already masked, or the count is out of range. Either way diff would be 0 or
    // ps would overflow.
    if (numMasked_ >= ns || ns > kRootSymbols) {
        return false;
    }
    const std::uint32_t diff = ns - numMasked_;
    std::uint32_t scale;
    See2* see = makeEscFreq2(context, diff, scale);
    // Unmasked states are gathered in array order, so their frequencies share one cumulative
    // range. The escape weight from the See2 entry sits on top of that range.
    std::uint32_t ps[kRootSymbols];
    std::uint32_t n = 0;
    const std::uint32_t first = stats(context);
    const std::uint32_t limit = first + ns * kStateSize;
    std::uint32_t p = first - kStateSize;
    std::uint32_t hiCnt = 0;
    for (std::uint32_t i = diff; i != 0; --i) {
        do {
            p += kStateSize;
            if (p >= limit) {
                return false;
            }
        } while (charMask_[sym(p)] == escCount_);
        hiCnt += freq(p);
        ps[n++] = p;
    }
    scale += hiCnt;
    std::uint32_t count = coder_.currentCount(scale);
    if (count >= scale) {
        return false;
    }
    if (count < hiCnt) {
        std::uint32_t k = 0;
        p = ps[0];
        hiCnt = freq(p);
        while (hiCnt <= count) {
            if (++k >= n) {
                return false;
            }
            p = ps[k];
            hiCnt += freq(p);
        }
        coder_.consume(hiCnt - freq(p), hiCnt);
        see->update();
        update2(context, p);
    } else {
        coder_.consume(hiCnt, scale);
        for (std::uint32_t k = 0; k < n; ++k) {
            charMask_[sym(ps[k])] = escCount_;
        }
        see->summ = static_cast<std::uint16_t>(see->summ + scale);
        numMasked_ = ns;
    }
    return true;
}

int PpmdModel::decodeSymbol() {
    if (heap_.broken() || !coder_.started() || !isContext(minContext_)) {
        return -1;
    }
    if (numStats(minContext_) != 1) {
        std::uint32_t first = stats(minContext_);
        // The statistics array must lie in the unit area above the text.
        if (first <= heap_.text() || first >= heap_.end()) {
            return -1;
        }
        if (!decodeSymbol1(minContext_)) {
            return -1;
        }
    } else {
        decodeBinSymbol(minContext_);
    }
    while (foundState_ == 0) {
        coder_.normalize();
        // orderFall_ counts how far decoding has fallen below the longest context. Contexts whose
        // symbols are all masked already are passed over.
        do {
            ++orderFall_;
            minContext_ = suffix(minContext_);
            if (!isContext(minContext_)) {
                return -1;
            }
        } while (numStats(minContext_) == numMasked_);
        if (!decodeSymbol2(minContext_)) {
            return -1;
        }
    }
    int symbol = sym(foundState_);
    // At full order, a successor above the text is already a context, so no update is needed and
    // decoding just moves into it.
    if (orderFall_ == 0 && successor(foundState_) > heap_.text()) {
        minContext_ = maxContext_ = successor(foundState_);
    } else {
        updateModel();
        // A restart inside updateModel leaves escCount_ at 0, so the mask is rebuilt.
        if (escCount_ == 0) {
            clearMask();
        }
    }
    coder_.normalize();
    if (heap_.broken()) {
        return -1;
    }
    return symbol;
}

} // namespace myrar::unpack
