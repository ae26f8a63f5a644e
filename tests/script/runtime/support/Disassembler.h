#pragma once
// A listing of compiled code for tests: walks a range of a code vector with
// the operand-count table and prints one instruction per line, its operands
// rendered by kind (variables, arrays, classes and functions by name,
// constants by value, code addresses as labels), so golden listings do not
// depend on symbol numbering, pool order or where the code was placed.
//
// Bad code is reported, never read past: an unknown operation or an
// instruction whose operand words run past the end ends the listing with a
// line that says so.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/Opcodes.h"
#include "script/values/Variable.h"

namespace Orvanel::Disassembly {

// How a listing names operands. The defaults show the raw ids so that nothing
// is hidden; symbol ids show their index and scope parts.
class ListingNames {
public:
    virtual ~ListingNames() = default;

    virtual std::string variable(int id) const { return "var" + symbol(id); }
    virtual std::string array(int id) const { return "arr" + symbol(id); }
    virtual std::string member(int id) const { return "member" + std::to_string(id >> SCOPE_BITS); }
    virtual std::string function(int id) const { return "func" + symbol(id); }
    virtual std::string userClass(int id) const { return "class" + symbol(id); }
    virtual std::string scope(int index) const { return "scope" + std::to_string(index); }
    virtual std::string constant(int index) const { return "const" + std::to_string(index); }
    virtual std::string externVariable(int index) const { return "extvar" + std::to_string(index); }
    virtual std::string externFunction(int index) const { return "extfunc" + std::to_string(index); }
    virtual std::string externClass(int index) const { return "extclass" + std::to_string(index); }

    // A symbol id is (index << 18) | scope id.
    static constexpr int SCOPE_BITS = 18;
    static std::string symbol(int id) {
        return "#" + std::to_string(id >> SCOPE_BITS) + "@" + std::to_string(id & ((1 << SCOPE_BITS) - 1));
    }
};

// Names a test gives by hand; constants by value from a pool and extern
// names from an Interpreter's tables when those are given. Ids without a
// name fall back to the raw form.
class MapNames : public ListingNames {
public:
    std::map<int, std::string> variables, arrays, members, functions, userClasses, scopes;
    const Vector<Variable> *constants = nullptr;
    Interpreter *interpreter = nullptr;

    std::string variable(int id) const override { return find(variables, id, ListingNames::variable(id)); }
    std::string array(int id) const override { return find(arrays, id, ListingNames::array(id)); }
    std::string member(int id) const override { return find(members, id, ListingNames::member(id)); }
    std::string function(int id) const override { return find(functions, id, ListingNames::function(id)); }
    std::string userClass(int id) const override { return find(userClasses, id, ListingNames::userClass(id)); }
    std::string scope(int index) const override { return find(scopes, index, ListingNames::scope(index)); }

    // A constant outside the pool is shown raw: listings also serve to find
    // such faults.
    std::string constant(int index) const override {
        if (!constants || index < 0 || index >= constants->size()) return ListingNames::constant(index);
        return (*constants)[index].getTypeInfo().get();
    }
    std::string externVariable(int index) const override {
        if (!interpreter || index < 0 || index >= interpreter->externVariables.size())
            return ListingNames::externVariable(index);
        return interpreter->externVariables[index].name.get();
    }
    std::string externFunction(int index) const override {
        if (!interpreter || index < 0 || index >= interpreter->externFunctions.size())
            return ListingNames::externFunction(index);
        return interpreter->externFunctions[index].name.get();
    }
    std::string externClass(int index) const override {
        if (!interpreter || index < 0 || index >= interpreter->externClasses.size())
            return ListingNames::externClass(index);
        return interpreter->externClasses[index].name.get();
    }

private:
    static std::string find(const std::map<int, std::string> &names, int id, std::string fallback) {
        auto it = names.find(id);
        return it == names.end() ? fallback : it->second;
    }
};

struct Listing {
    std::string text;          // the lines, each ending in '\n'
    std::vector<int> starts;   // the address of every instruction listed, in order
    std::vector<int> strays;   // jump targets inside the range that start no instruction
    std::string error;         // why the listing stopped early; empty when it did not
};

struct ListingOptions {
    bool addresses = false;  // prefix each instruction with its address
};

namespace ListingDetail {

inline std::string number(int value) { return std::to_string(value); }

// Components 0 to 3 read x, y, z, w; the constants 0 and 1 read 0 and 1;
// other components (matrix elements) show as [n]. A code whose count is not 1
// to 4 or whose components are out of range is shown as its number.
inline std::string swizzle(int code) {
    const int count = code & 63;
    if (count < 1 || count > 4 || (code >> (6 * (count + 1))) != 0) return "swizzle" + number(code);
    std::string text = ".";
    for (int i = 0; i < count; i++) {
        const int component = (code >> (6 * (i + 1))) & 63;
        if (component < 4) {
            text += "xyzw"[component];
        } else if (component == 16) {
            text += '0';
        } else if (component == 32) {
            text += '1';
        } else if (component < 16) {
            text += "[" + number(component) + "]";
        } else {
            return "swizzle" + number(code);
        }
    }
    return text;
}

inline std::string typeTag(int tag) {
    if (tag >= 0 && tag < Variable::NUM_TYPES) return Variable::typeNameOf(tag);
    return "type" + number(tag);
}

inline std::string hex(int value, int digits) {
    char text[16];
    snprintf(text, sizeof(text), "0x%0*x", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace ListingDetail

// Lists code[begin .. end). Code addresses that start an instruction of the
// range, and end itself when the whole range decoded (a jump past the last
// instruction), become labels L0, L1, ... in address order; any other address
// shows as @address.
inline Listing disassemble(const int *code, int end, const ListingNames &names, int begin = 0,
                           ListingOptions options = {}) {
    using namespace ListingDetail;
    Listing listing;

    // First pass: instruction starts and branch targets, up to the first fault.
    std::vector<int> targets;
    int address = begin;
    while (address < end) {
        const int op = opcodeOf(code[address]);
        if (!isOpcode(op)) {
            listing.error = "unknown opcode " + hex(code[address], 2) + " at address " + number(address);
            break;
        }
        const int next = nextInstruction(code, end, address);
        if (next < 0) {
            listing.error = "truncated instruction: " + std::string(opcodeName(op)) + " at address " +
                            number(address) + " needs " + number(operandCount(op)) + " operand words, " +
                            number(end - address - 1) + " left";
            break;
        }
        listing.starts.push_back(address);
        for (int i = 0; i < operandCount(op); i++) {
            if (operandKind(op, i) == OPERAND_ADDRESS) targets.push_back(code[address + 1 + i]);
        }
        address = next;
    }

    std::map<int, std::string> labels;
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    const bool complete = listing.error.empty();
    for (int target : targets) {
        if (target < begin || target > end || (target == end && !complete)) continue;
        if (target == end || std::binary_search(listing.starts.begin(), listing.starts.end(), target)) {
            const int index = static_cast<int>(labels.size());
            labels[target] = "L" + number(index);
        } else {
            listing.strays.push_back(target);
        }
    }
    auto renderAddress = [&](int target) {
        auto it = labels.find(target);
        return it == labels.end() ? "@" + number(target) : it->second;
    };

    // Second pass: the lines.
    for (int start : listing.starts) {
        auto label = labels.find(start);
        if (label != labels.end()) listing.text += label->second + ":\n";
        const int *words = code + start;
        const int op = opcodeOf(words[0]);
        std::string line = options.addresses ? number(start) + "\t" : "\t";
        line += opcodeName(op);
        // Bits above the operation number are not ours to drop silently.
        if (words[0] != op) line += "{" + hex(words[0], 8) + "}";
        for (int i = 0; i < operandCount(op); i++) {
            const int value = words[1 + i];
            std::string operand;
            switch (operandKind(op, i)) {
                case OPERAND_VARIABLE: operand = names.variable(value); break;
                case OPERAND_STEP: operand = value == -1 ? "1" : names.variable(value); break;
                case OPERAND_ARRAY: operand = names.array(value); break;
                case OPERAND_CONSTANT: operand = names.constant(value); break;
                case OPERAND_ADDRESS: operand = renderAddress(value); break;
                case OPERAND_EXTERN_VARIABLE: operand = names.externVariable(value); break;
                case OPERAND_EXTERN_FUNCTION: operand = names.externFunction(value); break;
                case OPERAND_EXTERN_CLASS: operand = names.externClass(value); break;
                case OPERAND_USER_CLASS: operand = names.userClass(value); break;
                case OPERAND_CLASS: {
                    // The type tag before it says which table the id names.
                    const int tag = words[i];
                    if (tag == Variable::USER_CLASS) {
                        operand = names.userClass(value);
                    } else if (tag == Variable::EXTERN_CLASS) {
                        operand = names.externClass(~value);
                    } else {
                        operand = number(value);
                    }
                    break;
                }
                case OPERAND_MEMBER: operand = names.member(value); break;
                case OPERAND_FUNCTION: operand = names.function(value); break;
                case OPERAND_SCOPE: operand = names.scope(value); break;
                case OPERAND_ARGUMENTS: operand = value == -1 ? "array" : number(value); break;
                case OPERAND_SWIZZLE: operand = swizzle(value); break;
                case OPERAND_TYPE_TAG: operand = typeTag(value); break;
                case OPERAND_ARRAY_METHOD:
                case OPERAND_CONSTRUCTOR:
                case OPERAND_EXTERN_METHOD:
                case OPERAND_INVALID: operand = number(value); break;
            }
            line += (i == 0 ? " " : ", ") + operand;
        }
        listing.text += line + "\n";
    }
    auto endLabel = labels.find(end);
    if (complete && endLabel != labels.end()) listing.text += endLabel->second + ":\n";
    if (!complete) listing.text += "!\t" + listing.error + "\n";
    return listing;
}

inline Listing disassemble(const std::vector<int> &code, const ListingNames &names, ListingOptions options = {}) {
    return disassemble(code.data(), static_cast<int>(code.size()), names, 0, options);
}

}  // namespace Orvanel::Disassembly
