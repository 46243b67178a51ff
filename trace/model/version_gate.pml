/* The version gate's grace period, every interleaving: three readers, each with an
 * optional nested section, on two counter slots, and two writers that each publish a
 * version and free the one they replaced. Every step is sequentially consistent, as the
 * gate's atomics are.
 * trace/model/check_model.sh runs the checks:
 *   check_model.sh safety (seconds) and check_model.sh all (about a minute).
 * Checked: no reader uses a freed version; no state where nothing can move (readers never
 * wait, so only a writer could be stuck); every writer returns under weak fairness. */

#define SLOTS 2
#define READERS 3
#define WRITERS 2

byte entered[SLOTS * 2];   /* [slot * 2 + set] */
byte left[SLOTS * 2];
bit phase;
byte current;              /* the published version: 0 at start, writer w publishes w */
bool freed[WRITERS + 1];
bool writerLock;
byte writersDone;

inline drain(set) {
    do
    :: sumLeft = 0; sumEntered = 0;
       /* exits first, then entries, one load at a time */
       s = 0;
       do
       :: s < SLOTS -> sumLeft = sumLeft + left[s * 2 + set]; s++
       :: else -> break
       od;
       s = 0;
       do
       :: s < SLOTS -> sumEntered = sumEntered + entered[s * 2 + set]; s++
       :: else -> break
       od;
       if
       :: sumEntered == sumLeft -> break
       :: else -> skip
       fi
    od;
    sumLeft = 0; sumEntered = 0; s = 0             /* forgotten: fewer states */
}

proctype Writer(byte w) {
    byte old, s, sumLeft, sumEntered;
    bit p;
    atomic { !writerLock -> writerLock = true };
    atomic { old = current; current = w; p = phase };   /* publish; only writers flip */
    drain(1 - p);                                  /* late readers of the other set */
    phase = 1 - p;                                 /* new readers move over */
    drain(p);                                      /* the set they left empties */
    atomic {
        freed[old] = true;
        old = 0; p = 0;
        writerLock = false;
        writersDone++
    }
}

inline beginRead(slot, set, v) {
    set = phase;
    entered[slot * 2 + set]++;
    atomic { v = current; assert(!freed[v]) }
}

inline endRead(slot, set, v) {
    atomic {
        assert(!freed[v]);                         /* still in use up to the end */
        left[slot * 2 + set]++;
        set = 0; v = 0
    }
}

/* Reader r counts on slot r % SLOTS, so two readers share one; a nested section, deeper in
 * the stack, counts on the other slot. */
proctype Reader(byte r) {
    byte slot = r % SLOTS, v, innerSlot = 1 - r % SLOTS, innerV;
    bit set, innerSet;
    beginRead(slot, set, v);
    if                                             /* a line logged from inside OnLog */
    :: beginRead(innerSlot, innerSet, innerV);
       endRead(innerSlot, innerSet, innerV)
    :: skip
    fi;
    endRead(slot, set, v)
}

init {
    atomic {
        run Reader(0); run Reader(1); run Reader(2);
        run Writer(1); run Writer(2)
    }
}

ltl writersReturn { <> (writersDone == WRITERS) }
