#pragma once
// The ordered map of script values that map arrays are made of. Keys are
// matched with == (the node's key on the left) and ordered with < (the
// searched key on the left): the value operators' own tolerances decide, so
// int 1 and float 1.0 are one key. A comparison that throws leaves the map
// as it was, because a search always ends before anything is linked.
#include "core/Map.h"
#include "script/values/Variable.h"

namespace Orvanel {

struct VariableKeyOrder {
    static int compare(const Variable &key, const Variable &nodeKey) {
        // Two ints compare as plain ints under both operators.
        if (key.getType() == Variable::INT && nodeKey.getType() == Variable::INT)
            return key.scalar.i == nodeKey.scalar.i ? 0 : key.scalar.i < nodeKey.scalar.i ? -1 : 1;
        // Two texts: one byte comparison gives what == and < would give.
        if (key.getType() == Variable::STRING && nodeKey.getType() == Variable::STRING)
            return Variable::textOrder(*key.string, *nodeKey.string);
        if (nodeKey == key) return 0;
        return key < nodeKey ? -1 : 1;
    }
};

using VariableMap = Map<Variable, Variable, VariableKeyOrder>;

}  // namespace Orvanel
