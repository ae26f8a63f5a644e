"""Random terminating OrvanelScript programs for differential runs.

A program is built from tables of shapes: every expression type and the
statements have a table that maps a shape name to a weight, and each shape
is one method of `Generator` named after its table and shape
(`int_arith`, `stmt_for`, ...). A shape returns None when it cannot be made
in the current context (no variable of the type, no callable left in the
cost budget, not inside a loop); the table is then drawn again without it.

Every program is built to finish without a run-time error, whatever the
interpreter does right:
- divisors are `(e & 15) + 1`, never zero nor -1;
- arrays and maps start non-empty, removals keep them non-empty, appends
  stop at a cap, and indexes are taken modulo the size;
- member arrays of objects get two elements in every constructor and never
  lose them, so `o.items[e & 1]` is always in range;
- loops run a fixed number of times and never change their counter in the
  body; recursion carries a depth that is checked first and only falls;
- a callable reaches only callables made before it (methods by slot order,
  so an override can't call back into itself), and every call site is
  charged the callee's cost times the trips of the loops around it, so the
  whole program stays within a budget of statement runs;
- texts that can grow are clipped on assignment.

The generator uses only its own `random.Random`, so a seed gives the same
program on every machine.
"""

import random
import re

# --------------------------------------------------------------------------
# Shape tables. A weight of 0 switches a shape off; `set_weights` lets the
# command line change any of them ("table.shape=weight").

TABLES = {
    "int": {
        "literal": 6, "variable": 12, "arith": 10, "divmod": 3, "shift": 2,
        "bitwise": 3, "unary": 2, "compare": 4, "logic": 2, "ternary": 2,
        "strlen": 2, "text_search": 2, "array_element": 4, "array_size": 2,
        "map_check": 3, "map_key": 1, "call": 4, "member": 4, "method": 3,
        "result_member": 5, "result_array_element": 3, "result_array_size": 1,
        "result_method": 2, "from_long": 2, "mod_by_long": 1, "vector_part": 1,
        "linked": 2,
    },
    "long": {
        "literal": 4, "variable": 8, "from_int": 4, "arith": 8, "mixed": 5,
        "divmod": 3, "shift": 2, "bitwise": 2, "ternary": 1, "call": 3,
        "member": 3, "result_member": 4, "method": 2,
    },
    "str": {
        "literal": 6, "variable": 10, "concat": 8, "concat_number": 5,
        "substr": 3, "case": 2, "replace": 1, "trim": 1, "format": 2,
        "ternary": 1, "array_element": 3, "map_key": 1, "call": 3,
        "member": 4, "method": 3, "result_member": 5, "result_array_element": 2,
        "swizzle": 2, "number_text": 2,
    },
    # Expressions that give an object of a wanted class.
    "obj": {
        "variable": 12, "new": 5, "call": 4, "grow": 4, "self": 2,
        "array_element": 3, "twin": 2, "global": 1,
    },
    # Not shapes but chances in percent: that the root class has member
    # arrays (its objects then wait for the end of a statement instead of
    # going with their last reference), that it can hold another object,
    # that a class has a destructor, and that a derived class overrides a
    # method of its base.
    "class": {"arrays": 40, "link": 40, "destructor": 15, "override": 50},
    "stmt": {
        "declare": 10, "assign": 10, "compound": 6, "incdec": 3, "print": 7,
        "print_results": 4, "if": 6, "for": 3, "while": 2, "dowhile": 1,
        "forloop": 1, "foreach": 2, "foreach_literal": 1, "foreachkey": 1,
        "switch": 1, "array_append": 3, "array_set": 2, "array_remove": 1,
        "map_set": 2, "map_remove": 1, "new_object": 3, "member_write": 4,
        "result_member_write": 1, "member_array": 2, "object_array": 2,
        "drop_object": 2, "delete_temp": 1, "call": 3, "method_call": 2,
        "global_update": 2, "break_continue": 2, "early_return": 1,
        "text_update": 3, "link": 2,
    },
}


def set_weights(spec):
    """Applies "table.shape=weight" settings; returns a list of errors."""
    errors = []
    for item in spec:
        try:
            key, weight = item.split("=")
            table, shape = key.split(".")
            if table not in TABLES or shape not in TABLES[table]:
                raise ValueError
            TABLES[table][shape] = int(weight)
        except ValueError:
            errors.append("bad weight %r (want table.shape=N; shapes: %s)" % (
                item, ", ".join("%s.%s" % (t, s) for t in TABLES for s in TABLES[t])))
    return errors


# --------------------------------------------------------------------------
# Program model.

SCALARS = ("int", "long", "str")
TEXT_POOL = ["a", "b", "ab", "xy", "Ko", "lm", "q r", "z", "pqr", "Mid", "e-f", "0", "w:", "nn", ""]
CLASS_POOL = ["Crate", "Widget", "Gadget", "Parcel", "Token", "Record", "Sprout", "Pebble", "Lantern", "Marble"]
APPEND_CAP = 12
LOOP_TRIPS_MAX = 64       # product of the trips of nested loops
FUNC_BUDGET = 4000        # statement runs of one function or method call
MAIN_BUDGET = 40000
PRINT_COST = 8            # a printed line counts as this many statement runs


class Var:
    def __init__(self, name, type_, readonly=False, member=False):
        self.name = name
        self.type = type_          # int long str obj:Cls iarr sarr oarr:Cls imap smap vec ref
        self.readonly = readonly
        self.member = member
        self.read = False

    def __repr__(self):
        return "Var(%s:%s)" % (self.name, self.type)


class ClassInfo:
    def __init__(self, name, base):
        self.name = name
        self.base = base
        self.members = []           # own Vars (type, name)
        self.subclasses = []
        self.bodies = {}            # slot name -> method text
        self.ctor = ""

    def chain(self):
        c = self
        while c:
            yield c
            c = c.base

    def is_a(self, other):
        return any(c is other for c in self.chain())

    def all_members(self):
        out = []
        for c in self.chain():
            out.extend(c.members)
        return out

    def family(self):
        """This class and every class derived from it."""
        out = [self]
        for s in self.subclasses:
            out.extend(s.family())
        return out


class Callable:
    """A global function or a method slot."""

    def __init__(self, name, ret, params, order, owner=None):
        self.name = name
        self.ret = ret              # int long str void obj:Cls
        self.params = params        # list of (type, name)
        self.order = order
        self.owner = owner          # ClassInfo that declares the slot, None for functions
        self.cost = 1
        self.recursive = False


class Context:
    """What the statement being made can see."""

    def __init__(self, callable_=None, cls=None, budget=FUNC_BUDGET):
        self.vars = []
        self.callable = callable_
        self.cls = cls
        self.loops = 0
        self.switches = 0
        self.trips = 1
        self.cost = 0
        self.budget = budget
        self.busy = set()           # arrays walked by an enclosing foreach


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.seed = seed
        self.counter = 0
        self.classes = []
        self.functions = []
        self.slots = []
        self.globals = []
        self.ctx = None
        self.depth = 0              # statement nesting
        self.order_limit = 0        # callables with a smaller order may be called

    # ---------------------------------------------------------------- helpers
    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def chance(self, p):
        return self.rng.random() < p

    def percent(self, knob):
        return self.rng.random() * 100 < TABLES["class"][knob]

    def pick_shape(self, table, *args):
        weights = dict(TABLES[table])
        while weights:
            names = [n for n, w in weights.items() if w > 0]
            if not names:
                break
            name = self.rng.choices(names, [weights[n] for n in names])[0]
            out = getattr(self, "%s_%s" % (table, name))(*args)
            if out is not None:
                return out
            del weights[name]
        return None

    def visible(self, pred):
        return [v for v in self.ctx.vars if pred(v)]

    def var_of(self, type_, writable=False):
        vs = self.visible(lambda v: v.type == type_ and (not writable or not v.readonly))
        if not vs:
            return None
        v = self.rng.choice(vs)
        v.read = True
        return v

    def charge(self, cost):
        """Reserves `cost` statement runs at the current loop depth."""
        total = cost * self.ctx.trips
        if self.ctx.cost + total > self.ctx.budget:
            return False
        self.ctx.cost += total
        return True

    def class_by_name(self, name):
        for c in self.classes:
            if c.name == name:
                return c
        raise KeyError(name)

    # ---------------------------------------------------------------- literals
    def int_lit(self):
        r = self.rng.random()
        if r < 0.7:
            n = self.rng.randint(-9, 60)
        elif r < 0.9:
            n = self.rng.randint(-3000, 3000)
        else:
            n = self.rng.choice([2147483647, -2147483648, 65536, 1 << 30, -1, 255, 46341])
        if n == -2147483648:
            return "(-2147483647 - 1)"
        return "(%d)" % n if n < 0 else str(n)

    def long_lit(self):
        r = self.rng.random()
        if r < 0.5:
            n = self.rng.randint(-50, 500)
        elif r < 0.85:
            n = self.rng.randint(-10 ** 12, 10 ** 12)
        else:
            n = self.rng.choice([9223372036854775807, 4294967296, 4294967295, 1 << 40, -(1 << 33), 3037000499])
        return "(%dL)" % n if n < 0 else "%dL" % n

    def str_lit(self):
        return '"%s"' % self.rng.choice(TEXT_POOL)

    # ---------------------------------------------------------------- expressions
    def expr(self, type_, depth):
        if type_.startswith("obj:"):
            return self.obj_expr(self.class_by_name(type_[4:]), depth)
        if depth <= 0:
            out = getattr(self, "%s_variable" % type_)(depth) if self.chance(0.6) else None
            return out or getattr(self, "%s_literal" % type_)(depth)
        return self.pick_shape(type_, depth - 1)

    def cond(self, depth):
        return self.expr("int", depth)

    def index(self, array, depth):
        """An index in range of a non-empty vector."""
        return "(%s & 1023) %% %s.size()" % (self.expr("int", depth), array)

    def divisor(self, type_, depth):
        if type_ == "long":
            return "((%s & 15L) + 1L)" % self.expr("long", depth)
        return "((%s & 15) + 1)" % self.expr("int", depth)

    # int shapes
    def int_literal(self, d):
        return self.int_lit()

    def int_variable(self, d):
        v = self.var_of("int")
        return v.name if v else None

    def int_arith(self, d):
        return "(%s %s %s)" % (self.expr("int", d), self.rng.choice("+-*"), self.expr("int", d))

    def int_divmod(self, d):
        return "(%s %s %s)" % (self.expr("int", d), self.rng.choice("/%"), self.divisor("int", d))

    def int_shift(self, d):
        count = self.expr("int", d) if self.chance(0.2) else "(%s & 31)" % self.expr("int", d)
        return "(%s %s %s)" % (self.expr("int", d), self.rng.choice(["<<", ">>"]), count)

    def int_bitwise(self, d):
        return "(%s %s %s)" % (self.expr("int", d), self.rng.choice("&|^"), self.expr("int", d))

    def int_unary(self, d):
        return "(%s%s)" % (self.rng.choice(["-", "~", "!"]), self.expr("int", d))

    def int_compare(self, d):
        t = self.rng.choice(["int", "int", "long", "str"])
        ops = ["==", "!=", "<", "<=", ">", ">="] if t != "str" else ["==", "<", ">", "<=", ">="]
        return "(%s %s %s)" % (self.expr(t, d), self.rng.choice(ops), self.expr(t, d))

    def int_logic(self, d):
        return "(%s %s %s)" % (self.expr("int", d), self.rng.choice(["&&", "||"]), self.expr("int", d))

    def int_ternary(self, d):
        return "(%s ? %s : %s)" % (self.cond(d), self.expr("int", d), self.expr("int", d))

    def int_strlen(self, d):
        return "strlen(%s)" % self.expr("str", d)

    def int_text_search(self, d):
        s = self.expr("str", d)
        return self.rng.choice([
            "strstr(%s, %s)" % (s, self.str_lit()),
            "strchr(%s, %d)" % (s, self.rng.choice([97, 98, 120, 32, 48])),
            "strcmp(%s, %s)" % (s, self.expr("str", d)),
        ])

    def int_array_element(self, d):
        v = self.var_of("iarr")
        if not v:
            return None
        return "%s[%s]" % (v.name, self.index(v.name, d))

    def int_array_size(self, d):
        v = self.var_of(self.rng.choice(["iarr", "sarr", "imap", "smap"]))
        return "%s.size()" % v.name if v else None

    def int_map_check(self, d):
        v = self.var_of(self.rng.choice(["imap", "smap"]))
        if not v:
            return None
        key = self.map_key(v, d)
        return "%s.check(%s, %s)" % (v.name, key, self.int_lit())

    def int_map_key(self, d):
        v = self.var_of("imap")
        if not v:
            return None
        pos = "(%s & 1023) %% %s.size()" % (self.expr("int", d), v.name)
        return "%s.%s(%s)" % (v.name, self.rng.choice(["key", "get"]), pos)

    def int_call(self, d):
        return self.call_expr("int", d)

    def int_member(self, d):
        return self.member_read("int", d, on_result=False)

    def int_method(self, d):
        return self.method_expr("int", d, on_result=False)

    def int_result_member(self, d):
        return self.member_read("int", d, on_result=True)

    def int_result_array_element(self, d):
        obj = self.result_expr(d, 1)
        if not obj:
            return None
        arrays = [m for m in obj[1].all_members() if m.type == "iarr"]
        if not arrays:
            return None
        m = self.rng.choice(arrays)
        return self.on(obj[0], "%s[%s & 1]" % (m.name, self.expr("int", d)))

    def int_result_array_size(self, d):
        obj = self.result_expr(d, 2)
        if not obj:
            return None
        arrays = [m for m in obj[1].all_members() if m.type in ("iarr", "sarr")]
        if not arrays:
            return None
        return self.on(obj[0], "%s.size()" % self.rng.choice(arrays).name)

    def int_result_method(self, d):
        return self.method_expr("int", d, on_result=True)

    def int_from_long(self, d):
        return "int(%s)" % self.expr("long", d)

    def int_mod_by_long(self, d):
        return "(%s %% %s)" % (self.expr("int", d), self.divisor("long", d))

    def int_linked(self, d):
        """A member of the object that another one holds, if it holds one."""
        obj = self.any_obj(d, self.chance(0.4), 2)
        if not obj or not any(m.type == "ref" for m in obj[1].all_members()):
            return None
        link = self.on(obj[0], "link")
        return "(%s != NULL ? %s.id : -1)" % (link, link)

    def int_vector_part(self, d):
        obj = self.any_obj(d, self.chance(0.5), 2)
        if not obj:
            return None
        return "int(%s)" % self.on(obj[0], "pos." + self.rng.choice("xyz"))

    # long shapes
    def long_literal(self, d):
        return self.long_lit()

    def long_variable(self, d):
        v = self.var_of("long")
        return v.name if v else None

    def long_from_int(self, d):
        return self.rng.choice(["long(%s)", "(%s * 1L)", "(0L + %s)"]) % self.expr("int", d)

    def long_arith(self, d):
        return "(%s %s %s)" % (self.expr("long", d), self.rng.choice("+-*"), self.expr("long", d))

    def long_mixed(self, d):
        a, b = self.expr("long", d), self.expr("int", d)
        if self.chance(0.5):
            a, b = b, a
        return "(%s %s %s)" % (a, self.rng.choice("+-*"), b)

    def long_divmod(self, d):
        return "(%s %s %s)" % (self.expr("long", d), self.rng.choice("/%"), self.divisor(self.rng.choice(["long", "int"]), d))

    def long_shift(self, d):
        count = "(%s & 63)" % self.expr("int", d)
        return "(%s %s %s)" % (self.expr("long", d), self.rng.choice(["<<", ">>"]), count)

    def long_bitwise(self, d):
        other = self.expr(self.rng.choice(["long", "int"]), d)
        return "(%s %s %s)" % (self.expr("long", d), self.rng.choice("&|^"), other)

    def long_ternary(self, d):
        return "(%s ? %s : %s)" % (self.cond(d), self.expr("long", d), self.expr("long", d))

    def long_call(self, d):
        return self.call_expr("long", d)

    def long_member(self, d):
        return self.member_read("long", d, on_result=False)

    def long_result_member(self, d):
        return self.member_read("long", d, on_result=True)

    def long_method(self, d):
        return self.method_expr("long", d, on_result=self.chance(0.5))

    # text shapes
    def str_literal(self, d):
        return self.str_lit()

    def str_variable(self, d):
        v = self.var_of("str")
        return v.name if v else None

    def str_concat(self, d):
        return "(%s + %s)" % (self.expr("str", d), self.expr("str", d))

    def str_concat_number(self, d):
        return "(%s + %s)" % (self.expr("str", d), self.expr(self.rng.choice(["int", "long"]), d))

    def str_substr(self, d):
        s = self.expr("str", d)
        if self.chance(0.3):
            return "substr(%s, %s & 7)" % (s, self.expr("int", d))
        return "substr(%s, %s, %s & 15)" % (s, self.rng.choice(["0", "1", "(%s & 7)" % self.expr("int", d), "(-2)"]), self.expr("int", d))

    def str_case(self, d):
        return "%s(%s)" % (self.rng.choice(["upper", "lower"]), self.expr("str", d))

    def str_replace(self, d):
        return "replace(%s, %s, %s)" % (self.expr("str", d), self.rng.choice(['"a"', '"b"', '"x"', '" "']), self.str_lit())

    def str_trim(self, d):
        return "trim(%s)" % self.expr("str", d)

    def str_format(self, d):
        kinds = [self.rng.choice(["int", "long", "str"]) for _ in range(self.rng.randint(1, 3))]
        specs = {"int": ["%d", "%3d", "%x", "%-4d"], "long": ["%ld", "%lx"], "str": ["%s", "%4s", "[%s]"]}
        fmt = "|".join(self.rng.choice(specs[k]) for k in kinds)
        return 'format("%s", %s)' % (fmt, ", ".join(self.expr(k, d) for k in kinds))

    def str_ternary(self, d):
        return "(%s ? %s : %s)" % (self.cond(d), self.expr("str", d), self.expr("str", d))

    def str_array_element(self, d):
        v = self.var_of("sarr")
        if not v:
            return None
        return "%s[%s]" % (v.name, self.index(v.name, d))

    def str_map_key(self, d):
        v = self.var_of("smap")
        if not v:
            return None
        return "%s.key((%s & 1023) %% %s.size())" % (v.name, self.expr("int", d), v.name)

    def str_call(self, d):
        return self.call_expr("str", d)

    def str_member(self, d):
        return self.member_read("str", d, on_result=False)

    def str_method(self, d):
        return self.method_expr("str", d, on_result=self.chance(0.4))

    def str_result_member(self, d):
        return self.member_read("str", d, on_result=True)

    def str_result_array_element(self, d):
        obj = self.result_expr(d, 1)
        if not obj:
            return None
        arrays = [m for m in obj[1].all_members() if m.type == "sarr"]
        if not arrays:
            return None
        return self.on(obj[0], "%s[%s & 1]" % (self.rng.choice(arrays).name, self.expr("int", d)))

    def str_swizzle(self, d):
        obj = self.any_obj(d, self.chance(0.6), 2)
        if not obj:
            return None
        sw = self.rng.choice(["xy", "zx", "zyx", "yz", "xzy"])
        return '("v" + %s)' % self.on(obj[0], "pos." + sw)

    def str_number_text(self, d):
        return "string(%s)" % self.expr(self.rng.choice(["int", "long"]), d)

    # object shapes: each takes the wanted class and returns (text, class)
    # Object shapes take the wanted class, the depth and `need`, the number
    # of member parts that the caller will put after the text, and return
    # (text, class, room): room is how many parts the text can still take.
    # The compiler takes at most three parts after a variable or an array
    # element (`v.grow(1).grow(2).id`) and any number after a function's
    # result; a `new` expression takes none, and `this` only one member
    # (inside a method the current object's members and methods are then
    # named without `this.`, which chains freely).
    UNLIMITED = 99

    def obj_pick(self, cls, depth, need=0):
        if depth <= 0:
            out = self.obj_variable(cls, 0, need)
            if out is None:
                out = self.obj_call(cls, 0, need) if need else self.obj_new(cls, 0)
            return out
        return self.pick_shape("obj", cls, depth - 1, need)

    def obj_expr(self, cls, depth):
        return self.obj_pick(cls, depth)[0]

    @staticmethod
    def on(obj, member):
        """`obj.member`, or the bare member when the object is the current one."""
        return member if obj == "" else "%s.%s" % (obj, member)

    def usable(self):
        """Classes whose members the current code may name: a class's methods
        see only the classes defined before it and itself."""
        if self.ctx.cls:
            return self.classes[:self.classes.index(self.ctx.cls) + 1]
        return self.classes

    def obj_variable(self, cls, d, need=0):
        if self.ctx.cls and self.ctx.cls.is_a(cls) and self.chance(0.3):
            return ("this", self.ctx.cls, 0) if need == 0 else ("", self.ctx.cls, self.UNLIMITED)
        vs = self.visible(lambda v: v.type.startswith("obj:") and self.class_by_name(v.type[4:]).is_a(cls))
        if not vs:
            return None
        v = self.rng.choice(vs)
        v.read = True
        return v.name, self.class_by_name(v.type[4:]), 3

    def obj_new(self, cls, d, need=0):
        if need:
            return None
        c = self.rng.choice(cls.family())
        return "new %s(%s)" % (c.name, self.expr("int", d)), c, 0

    def obj_call(self, cls, d, need=0):
        options = [f for f in self.functions if f.ret.startswith("obj:")
                   and self.class_by_name(f.ret[4:]).is_a(cls)]
        if not options:
            return None
        f = self.rng.choice(options)
        text = self.call_text(f, d)
        return (text, self.class_by_name(f.ret[4:]), self.UNLIMITED) if text else None

    def chained(self, inner, call, cls, need):
        """`call` made on the object `inner`, if the chain has room for it."""
        if inner is None or inner[2] - 1 < need:
            return None
        return self.on(inner[0], call), cls, inner[2] - 1

    def obj_grow(self, cls, d, need=0):
        root = self.classes[0]
        slot = self.slot_named("grow")
        if cls is not root or not slot or not self.can_call(slot):
            return None
        inner = self.obj_pick(root, d, need + 1)
        return self.chained(inner, "grow(%s)" % self.expr("int", d), root, need)

    def obj_self(self, cls, d, need=0):
        slot = self.slot_named("self")
        if cls is not self.classes[0] or not slot or not self.can_call(slot):
            return None
        return self.chained(self.obj_pick(cls, d, need + 1), "self()", cls, need)

    def obj_array_element(self, cls, d, need=0):
        vs = self.visible(lambda v: v.type.startswith("oarr:") and self.class_by_name(v.type[5:]).is_a(cls))
        if not vs:
            return None
        v = self.rng.choice(vs)
        v.read = True
        return "%s[%s]" % (v.name, self.index(v.name, d)), self.class_by_name(v.type[5:]), 3

    def obj_twin(self, cls, d, need=0):
        slots = [s for s in self.slots if s.name.startswith("twin") and s.owner.is_a(cls)
                 and s.owner in self.usable() and self.can_call(s)]
        if not slots:
            return None
        s = self.rng.choice(slots)
        inner = self.obj_pick(s.owner, d, need + 1)
        args = self.args_text(s, d)
        if args is None:
            return None
        return self.chained(inner, "%s(%s)" % (s.name, args), s.owner, need)

    def obj_global(self, cls, d, need=0):
        if self.ctx.cls:
            return None     # class code comes before the globals of class type
        vs = [v for v in self.globals if v.type.startswith("obj:") and self.class_by_name(v.type[4:]).is_a(cls)]
        if not vs:
            return None
        v = self.rng.choice(vs)
        return v.name, self.class_by_name(v.type[4:]), 3

    def any_obj(self, d, on_result, need):
        """An object of any class that can take `need` member parts: a call
        result when asked, else a variable."""
        if on_result:
            return self.result_expr(d, need)
        return self.obj_variable(self.rng.choice(self.usable()), d, need)

    def result_expr(self, d, need, cls=None):
        """An object that comes straight out of a call: a function's, or a
        method's on any object."""
        cls = cls or self.rng.choice(self.usable())
        for shape in self.rng.sample(["call", "grow", "self", "twin", "call", "grow"], 6):
            out = getattr(self, "obj_" + shape)(cls, d, need)
            if out:
                return out
        return None

    def member_read(self, type_, d, on_result):
        obj = self.any_obj(d, on_result, 1)
        if not obj:
            return None
        ms = [m for m in obj[1].all_members() if m.type == type_]
        if not ms:
            return None
        return self.on(obj[0], self.rng.choice(ms).name)

    # ---------------------------------------------------------------- calls
    def slot_named(self, name):
        for s in self.slots:
            if s.name == name:
                return s
        return None

    def can_call(self, c):
        return c.order < self.order_limit and self.charge(c.cost)

    def args_text(self, c, d):
        out = []
        for t, name in c.params:
            if t == "iarr":
                v = self.var_of("iarr")
                if not v or v.name in self.ctx.busy or v.name in out:
                    return None
                out.append(v.name)
            elif name == "depth":
                out.append("(%s & 3)" % self.expr("int", d))
            else:
                out.append(self.expr(t, d))
        return ", ".join(out)

    def call_text(self, f, d):
        if not self.can_call(f):
            return None
        args = self.args_text(f, d)
        return None if args is None else "%s(%s)" % (f.name, args)

    def call_expr(self, type_, d):
        c = self.ctx.callable
        if c and c.recursive and c.ret == type_ and self.chance(0.4):
            text = self.self_call(d)
            if text:
                return text
        options = [f for f in self.functions if f.ret == type_]
        self.rng.shuffle(options)
        for f in options[:2]:
            text = self.call_text(f, d)
            if text:
                return text
        return None

    def self_call(self, d):
        """A recursive function calling itself one level deeper. Outside any
        loop and at most twice per body, so a call costs at most 2^depth."""
        c = self.ctx.callable
        if not c.recursive or self.ctx.trips != 1 or c.self_calls >= 2:
            return None
        args = []
        for t, name in c.params:
            if name == "depth":
                args.append("depth - 1")
            elif t == "iarr":
                v = self.var_of("iarr")
                if not v or v.name in self.ctx.busy or v.name in args:
                    return None
                args.append(v.name)
            else:
                args.append(self.expr(t, d))
        c.self_calls += 1
        return "%s(%s)" % (c.name, ", ".join(args))

    def method_expr(self, type_, d, on_result):
        slots = [s for s in self.slots if s.ret == type_ and s.order < self.order_limit
                 and s.owner in self.usable()]
        if not slots:
            return None
        s = self.rng.choice(slots)
        if on_result:
            obj = self.result_expr(d, 1, s.owner)
        else:
            obj = self.obj_variable(s.owner, d, 1)
        if not obj or not self.charge(s.cost):
            return None
        args = self.args_text(s, d)
        if args is None:
            return None
        return self.on(obj[0], "%s(%s)" % (s.name, args))

    # ---------------------------------------------------------------- statements
    def block(self, count, indent):
        """A list of statements in a new scope; returns their lines."""
        saved = len(self.ctx.vars)
        lines = []
        self.depth += 1
        for _ in range(count):
            out = self.pick_shape("stmt", indent)
            if out:
                lines.extend(out if isinstance(out, list) else [out])
        self.depth -= 1
        lines.extend(self.use_unread(self.ctx.vars[saved:], lines, indent))
        del self.ctx.vars[saved:]
        return lines

    def use_unread(self, vars_, lines, indent):
        """Reads every variable of the scope that no statement reads, so the
        compiler's unused-variable warning stays off. The text decides:
        a shape may have picked a variable and then been dropped."""
        pad = "    " * indent
        text = "\n".join(lines)
        out = []
        for v in vars_:
            if len(re.findall(r"\b%s\b" % v.name, text)) < 2:
                out.append(pad + "sink ^= %s;" % self.fold_value(v))
        return out

    def fold_value(self, v):
        """An int that depends on the variable's value."""
        t = v.type
        if t == "int":
            return v.name
        if t == "long":
            return "int(%s ^ (%s >> 32))" % (v.name, v.name)
        if t == "str":
            return "strlen(%s)" % v.name
        if t.startswith("obj:"):
            return "%s.id" % v.name
        if t in ("iarr", "sarr", "imap", "smap") or t.startswith("oarr:"):
            return "%s.size()" % v.name
        return "0"

    def nested_ok(self):
        return self.depth < 4

    def loop_body(self, trips, indent, loopvar=None):
        if self.ctx.trips * trips > LOOP_TRIPS_MAX:
            return None
        self.ctx.trips *= trips
        self.ctx.loops += 1
        saved = len(self.ctx.vars)
        if loopvar:
            self.ctx.vars.append(loopvar)
        body = self.block(self.rng.randint(1, 4), indent + 1)
        del self.ctx.vars[saved:]
        self.ctx.loops -= 1
        self.ctx.trips //= trips
        return body

    def stmt_declare(self, indent):
        pad = "    " * indent
        t = self.rng.choice(["int", "int", "long", "str", "str", "iarr", "sarr", "imap", "smap", "obj", "oarr"])
        if t in SCALARS:
            v = Var(self.fresh({"int": "n", "long": "l", "str": "s"}[t]), t)
            decl = {"int": "int", "long": "long", "str": "string"}[t]
            init = self.expr(t, 3)
            if t == "str":
                init = "clip(%s)" % init
            self.ctx.vars.append(v)
            return "%s%s %s = %s;" % (pad, decl, v.name, init)
        if t == "iarr":
            v = Var(self.fresh("a"), "iarr")
            items = ", ".join(self.expr("int", 1) for _ in range(self.rng.randint(1, 4)))
            self.ctx.vars.append(v)
            return "%sint %s[] = (%s);" % (pad, v.name, items)
        if t == "sarr":
            v = Var(self.fresh("t"), "sarr")
            items = ", ".join(self.expr("str", 1) for _ in range(self.rng.randint(1, 3)))
            self.ctx.vars.append(v)
            return "%sstring %s[] = (%s);" % (pad, v.name, items)
        if t == "imap":
            v = Var(self.fresh("m"), "imap")
            keys = self.rng.sample(range(-3, 16), self.rng.randint(1, 4))
            items = ", ".join("%d: %s" % (k, self.expr("int", 1)) for k in keys)
            self.ctx.vars.append(v)
            return "%sint %s[] = (%s);" % (pad, v.name, items)
        if t == "smap":
            v = Var(self.fresh("k"), "smap")
            keys = self.rng.sample(TEXT_POOL, self.rng.randint(1, 4))
            items = ", ".join('"%s": %s' % (k, self.expr("int", 1)) for k in keys)
            self.ctx.vars.append(v)
            return "%sint %s[] = (%s);" % (pad, v.name, items)
        cls = self.rng.choice(self.usable())
        if t == "obj":
            v = Var(self.fresh("o"), "obj:" + cls.name)
            init = self.obj_expr(cls, 3)
            self.ctx.vars.append(v)
            return "%s%s %s = %s;" % (pad, cls.name, v.name, init)
        v = Var(self.fresh("list"), "oarr:" + cls.name)
        items = ", ".join(self.obj_expr(cls, 2) for _ in range(self.rng.randint(1, 3)))
        self.ctx.vars.append(v)
        return "%s%s %s[] = (%s);" % (pad, cls.name, v.name, items)

    def writable_scalar(self):
        vs = self.visible(lambda v: v.type in SCALARS and not v.readonly)
        if self.ctx.cls:
            vs += [m for m in self.ctx.cls.all_members() if m.type in SCALARS]
        return self.rng.choice(vs) if vs else None

    def assign_value(self, v, depth):
        value = self.expr(v.type, depth)
        return "clip(%s)" % value if v.type == "str" else value

    def stmt_assign(self, indent):
        v = self.writable_scalar()
        if not v:
            return None
        return "%s%s = %s;" % ("    " * indent, v.name, self.assign_value(v, 3))

    def stmt_compound(self, indent):
        v = self.writable_scalar()
        if not v or v.type == "str":
            return None
        op = self.rng.choice(["+=", "-=", "*=", "^=", "|=", "&=", "/=", "%=", "<<=", ">>="])
        if op in ("/=", "%="):
            rhs = self.divisor(v.type, 2)
        elif op in ("<<=", ">>="):
            rhs = "(%s & %d)" % (self.expr("int", 2), 63 if v.type == "long" else 31)
        else:
            rhs = self.expr(v.type, 2)
        return "%s%s %s %s;" % ("    " * indent, v.name, op, rhs)

    def stmt_incdec(self, indent):
        v = self.writable_scalar()
        if not v or v.type == "str":
            return None
        return "%s%s%s;" % ("    " * indent, v.name, self.rng.choice(["++", "--"]))

    def stmt_text_update(self, indent):
        v = self.writable_scalar()
        if not v or v.type != "str":
            return None
        pad = "    " * indent
        if self.chance(0.5):
            return "%sif (strlen(%s) < 60) %s += %s;" % (pad, v.name, v.name, self.expr(self.rng.choice(SCALARS), 2))
        return "%s%s = clip(%s + %s);" % (pad, v.name, v.name, self.expr("str", 2))

    def print_line(self, exprs, tag):
        specs = {"int": "%d", "long": "%ld", "str": "[%s]"}
        fmt = tag + " " + " ".join(specs[t] for t, _ in exprs) + "\\n"
        return 'printf("%s", %s);' % (fmt, ", ".join(e for _, e in exprs))

    def stmt_print(self, indent):
        if not self.charge(PRINT_COST):
            return None
        exprs = [(t, self.expr(t, 3)) for t in
                 (self.rng.choice(SCALARS) for _ in range(self.rng.randint(1, 4)))]
        return "    " * indent + self.print_line(exprs, self.fresh("p"))

    def stmt_print_results(self, indent):
        """Members of call results handed straight to printf."""
        if not self.charge(PRINT_COST):
            return None
        exprs = []
        for _ in range(self.rng.randint(1, 4)):
            t = self.rng.choice(SCALARS)
            e = self.member_read(t, 2, on_result=True)
            if e:
                exprs.append((t, e))
        if not exprs:
            return None
        return "    " * indent + self.print_line(exprs, self.fresh("r"))

    def stmt_if(self, indent):
        if not self.nested_ok():
            return None
        pad = "    " * indent
        lines = ["%sif (%s) {" % (pad, self.cond(3))]
        lines += self.block(self.rng.randint(1, 3), indent + 1)
        if self.chance(0.3):
            lines.append("%s} else if (%s) {" % (pad, self.cond(2)))
            lines += self.block(self.rng.randint(1, 2), indent + 1)
        if self.chance(0.5):
            lines.append("%s} else {" % pad)
            lines += self.block(self.rng.randint(1, 3), indent + 1)
        lines.append(pad + "}")
        return lines

    def stmt_for(self, indent):
        if not self.nested_ok():
            return None
        pad = "    " * indent
        trips = self.rng.randint(1, 5)
        i = Var(self.fresh("i"), "int", readonly=True)
        i.read = True
        body = self.loop_body(trips, indent, i)
        if body is None:
            return None
        return ["%sfor (int %s = 0; %s < %d; %s++) {" % (pad, i.name, i.name, trips, i.name)] + body + [pad + "}"]

    def stmt_forloop(self, indent):
        if not self.nested_ok():
            return None
        pad = "    " * indent
        trips = self.rng.randint(1, 4)
        i = Var(self.fresh("i"), "int", readonly=True)
        i.read = True
        body = self.loop_body(trips, indent, i)
        if body is None:
            return None
        return ["%sforloop (int %s = 0; %d) {" % (pad, i.name, trips)] + body + [pad + "}"]

    def stmt_while(self, indent, do=False):
        if not self.nested_ok():
            return None
        pad = "    " * indent
        trips = self.rng.randint(1, 4)
        w = Var(self.fresh("w"), "int", readonly=True)
        w.read = True
        body = self.loop_body(trips, indent, w)
        if body is None:
            return None
        step = ["%s    %s++;" % (pad, w.name)]
        if do:
            return (["%sint %s = 0;" % (pad, w.name), pad + "do {"] + step + body +
                    ["%s} while (%s < %d);" % (pad, w.name, trips)])
        return (["%sint %s = 0;" % (pad, w.name), "%swhile (%s < %d) {" % (pad, w.name, trips)] +
                step + body + [pad + "}"])

    def stmt_dowhile(self, indent):
        return self.stmt_while(indent, do=True)

    def stmt_foreach(self, indent):
        if not self.nested_ok():
            return None
        # An array keeps one cursor for every walk over it, so a walk must not
        # start on an array that an enclosing walk (or, for a member array,
        # another method of the same object) may be walking.
        arrays = self.visible(lambda v: (v.type in ("iarr", "sarr") or v.type.startswith("oarr:"))
                              and v.name not in self.ctx.busy and not v.member)
        if not arrays:
            return None
        a = self.rng.choice(arrays)
        a.read = True
        pad = "    " * indent
        if a.type == "iarr":
            e, decl = Var(self.fresh("e"), "int", True), "int"
        elif a.type == "sarr":
            e, decl = Var(self.fresh("e"), "str", True), "string"
        else:
            e, decl = Var(self.fresh("e"), "obj:" + a.type[5:], True), a.type[5:]
        e.read = True
        self.ctx.busy.add(a.name)
        body = self.loop_body(APPEND_CAP + 4, indent, e)
        self.ctx.busy.remove(a.name)
        if body is None:
            return None
        return ["%sforeach (%s %s; %s) {" % (pad, decl, e.name, a.name)] + body + [pad + "}"]

    def stmt_foreach_literal(self, indent):
        if not self.nested_ok():
            return None
        pad = "    " * indent
        values = [self.int_lit() for _ in range(self.rng.randint(1, 4))]
        e = Var(self.fresh("e"), "int", True)
        e.read = True
        body = self.loop_body(len(values), indent, e)
        if body is None:
            return None
        return ["%sforeach (int %s; (%s)) {" % (pad, e.name, ", ".join(values))] + body + [pad + "}"]

    def stmt_foreachkey(self, indent):
        if not self.nested_ok():
            return None
        maps = self.visible(lambda v: v.type in ("imap", "smap") and v.name not in self.ctx.busy)
        if not maps:
            return None
        m = self.rng.choice(maps)
        m.read = True
        pad = "    " * indent
        k = Var(self.fresh("key"), "int" if m.type == "imap" else "str", True)
        k.read = True
        self.ctx.busy.add(m.name)
        body = self.loop_body(len(TEXT_POOL) + 20, indent, k)
        self.ctx.busy.remove(m.name)
        if body is None:
            return None
        decl = "int" if m.type == "imap" else "string"
        return ["%sforeachkey (%s %s; %s) {" % (pad, decl, k.name, m.name)] + body + [pad + "}"]

    def stmt_switch(self, indent):
        if not self.nested_ok():
            return None
        pad = "    " * indent
        lines = ["%sswitch (%s & 3) {" % (pad, self.expr("int", 2))]
        self.ctx.switches += 1
        for case in self.rng.sample(["case 0:", "case 1:", "case 2:", "default:"], self.rng.randint(1, 4)):
            lines.append("%s    %s" % (pad, case))
            lines += self.block(self.rng.randint(1, 2), indent + 2)
            if self.chance(0.8):
                lines.append("%s        break;" % pad)
        self.ctx.switches -= 1
        lines.append(pad + "}")
        return lines

    def stmt_break_continue(self, indent):
        if not self.ctx.loops or self.ctx.switches:
            return None
        return "%sif (%s) %s;" % ("    " * indent, self.cond(2), self.rng.choice(["break", "continue"]))

    def stmt_early_return(self, indent):
        c = self.ctx.callable
        if not c or c.name == "main":
            return None
        value = "" if c.ret == "void" else " " + self.return_value(c.ret, 2)
        return "%sif (%s) return%s;" % ("    " * indent, self.cond(2), value)

    def free_array(self, types):
        vs = self.visible(lambda v: v.type in types and v.name not in self.ctx.busy)
        if not vs:
            return None
        v = self.rng.choice(vs)
        v.read = True
        return v

    def stmt_array_append(self, indent):
        v = self.free_array(("iarr", "sarr"))
        if not v:
            return None
        value = self.expr("int" if v.type == "iarr" else "str", 2)
        if self.chance(0.3):
            return "%sif (%s.size() < %d) %s.append(0, %s);" % ("    " * indent, v.name, APPEND_CAP, v.name, value)
        return "%sif (%s.size() < %d) %s.append(%s);" % ("    " * indent, v.name, APPEND_CAP, v.name, value)

    def stmt_array_set(self, indent):
        v = self.free_array(("iarr", "sarr"))
        if not v:
            return None
        value = self.expr("int" if v.type == "iarr" else "str", 2)
        if v.type == "sarr":
            value = "clip(%s)" % value
        op = "=" if v.type == "sarr" or self.chance(0.5) else self.rng.choice(["+=", "^=", "-="])
        return "%s%s[%s] %s %s;" % ("    " * indent, v.name, self.index(v.name, 1), op, value)

    def stmt_array_remove(self, indent):
        v = self.free_array(("iarr", "sarr"))
        if not v:
            return None
        how = self.rng.choice(["remove(0)", "remove()", "removeFast(0)", "remove(%s.size() - 1)" % v.name])
        return "%sif (%s.size() > 2) %s.%s;" % ("    " * indent, v.name, v.name, how)

    def map_key(self, m, d):
        if m.type == "imap":
            return "(%s & 15)" % self.expr("int", d)
        if self.chance(0.7):
            return self.str_lit()
        return self.expr("str", d)

    def stmt_map_set(self, indent):
        m = self.free_array(("imap", "smap"))
        if not m:
            return None
        key = self.map_key(m, 1)
        if m.type == "smap" and not key.startswith('"'):
            # Keys built at run time would let the map grow without bound.
            key = self.str_lit()
        return "%s%s[%s] = %s;" % ("    " * indent, m.name, key, self.expr("int", 2))

    def stmt_map_remove(self, indent):
        m = self.free_array(("imap", "smap"))
        if not m:
            return None
        return "%sif (%s.size() > 2) %s.remove(%s);" % ("    " * indent, m.name, m.name, self.map_key(m, 1))

    def stmt_new_object(self, indent):
        vs = self.visible(lambda v: v.type.startswith("obj:") and not v.readonly)
        if not vs:
            return self.stmt_declare(indent)
        v = self.rng.choice(vs)
        return "%s%s = %s;" % ("    " * indent, v.name, self.obj_expr(self.class_by_name(v.type[4:]), 3))

    def stmt_member_write(self, indent):
        obj = self.obj_variable(self.rng.choice(self.usable()), 0, 1)
        if not obj:
            if not self.ctx.cls:
                return None
            obj = ("", self.ctx.cls)
        ms = [m for m in obj[1].all_members() if m.type in SCALARS or m.type == "vec"]
        if not ms:
            return None
        m = self.rng.choice(ms)
        target = self.on(obj[0], m.name)
        pad = "    " * indent
        if m.type == "vec":
            return "%s%s.%s %s %s;" % (pad, target, self.rng.choice("xyz"), self.rng.choice(["=", "+="]), self.rng.randint(-5, 9))
        if m.type == "str":
            return "%s%s = clip(%s + %s);" % (pad, target, target, self.expr(self.rng.choice(SCALARS), 2))
        op = self.rng.choice(["=", "+=", "^=", "-="])
        return "%s%s %s %s;" % (pad, target, op, self.expr(m.type, 2))

    def stmt_link(self, indent):
        """An object made to hold another one (itself too), or to let go."""
        obj = self.obj_variable(self.rng.choice(self.usable()), 0, 1)
        if not obj or not any(m.type == "ref" for m in obj[1].all_members()):
            return None
        value = "NULL" if self.chance(0.2) else self.obj_expr(self.classes[0], 2)
        return "%s%s = %s;" % ("    " * indent, self.on(obj[0], "link"), value)

    def stmt_result_member_write(self, indent):
        """A member written through a method result that is the object itself."""
        if not self.slot_named("self") or not self.can_call(self.slot_named("self")):
            return None
        obj = self.obj_variable(self.classes[0], 0, 2)
        if not obj or obj[0] == "":
            return None
        m = self.rng.choice([m for m in self.classes[0].members if m.type in ("int", "long")])
        return "%s%s.self().%s += %s;" % ("    " * indent, obj[0], m.name, self.expr(m.type, 1))

    def stmt_member_array(self, indent):
        obj = self.obj_variable(self.rng.choice(self.usable()), 0, 2)
        cls = obj[1] if obj else self.ctx.cls
        if not cls:
            return None
        arrays = [m for m in cls.all_members() if m.type in ("iarr", "sarr")]
        if not arrays:
            return None
        a = self.rng.choice(arrays)
        pad = "    " * indent
        name = self.on(obj[0] if obj else "", a.name)
        value = self.expr("int" if a.type == "iarr" else "str", 2)
        if a.type == "sarr":
            value = "clip(%s)" % value
        return self.rng.choice([
            "%sif (%s.size() < %d) %s.append(%s);" % (pad, name, APPEND_CAP, name, value),
            "%s%s[%s & 1] = %s;" % (pad, name, self.expr("int", 1), value),
            "%sif (%s.size() > 2) %s.remove();" % (pad, name, name),
        ])

    def stmt_object_array(self, indent):
        v = self.free_array(tuple(t for t in {x.type for x in self.ctx.vars} if t.startswith("oarr:")))
        if not v:
            return None
        cls = self.class_by_name(v.type[5:])
        pad = "    " * indent
        return self.rng.choice([
            "%sif (%s.size() < %d) %s.append(%s);" % (pad, v.name, APPEND_CAP, v.name, self.obj_expr(cls, 2)),
            "%s%s[%s] = %s;" % (pad, v.name, self.index(v.name, 1), self.obj_expr(cls, 2)),
            "%sif (%s.size() > 1) %s.remove(0);" % (pad, v.name, v.name),
            "%s%s[%s].id += %s;" % (pad, v.name, self.index(v.name, 1), self.expr("int", 1)),
        ])

    def stmt_drop_object(self, indent):
        """An object replaced by another: the old one loses a reference."""
        vs = self.visible(lambda v: v.type.startswith("obj:") and not v.readonly)
        if not vs:
            return None
        v = self.rng.choice(vs)
        cls = self.class_by_name(v.type[4:])
        other = self.obj_expr(cls, 1)
        return "%s%s = %s;" % ("    " * indent, v.name, other)

    def stmt_delete_temp(self, indent):
        """A fresh object used a little and deleted; nothing else names it."""
        cls = self.rng.choice(self.usable())
        c = self.rng.choice(cls.family())
        name = self.fresh("tmp")
        pad = "    " * indent
        lines = ["%s%s %s = new %s(%s);" % (pad, cls.name, name, c.name, self.expr("int", 1))]
        v = Var(name, "obj:" + cls.name, readonly=True)
        reads = []
        for t in SCALARS:
            ms = [m for m in cls.all_members() if m.type == t]
            if ms:
                reads.append((t, "%s.%s" % (name, self.rng.choice(ms).name)))
        lines.append(pad + self.print_line(reads, self.fresh("d")))
        v.read = True
        lines.append("%sdelete %s;" % (pad, name))
        return lines

    def stmt_call(self, indent):
        options = [f for f in self.functions]
        if not options:
            return None
        f = self.rng.choice(options)
        text = self.call_text(f, 2)
        return "%s%s;" % ("    " * indent, text) if text else None

    def stmt_method_call(self, indent):
        slots = [s for s in self.slots if s.order < self.order_limit and s.ret in ("void", "int", "str")
                 and s.owner in self.usable()]
        if not slots:
            return None
        s = self.rng.choice(slots)
        obj = self.obj_variable(s.owner, 0, 1)
        if not obj or not self.charge(s.cost):
            return None
        args = self.args_text(s, 1)
        if args is None:
            return None
        return "%s%s;" % ("    " * indent, self.on(obj[0], "%s(%s)" % (s.name, args)))

    def stmt_global_update(self, indent):
        vs = [g for g in self.globals if g.type in ("int", "long", "str")]
        if not vs:
            return None
        g = self.rng.choice(vs)
        pad = "    " * indent
        if g.type == "str":
            return "%s%s = clip(%s + %s);" % (pad, g.name, g.name, self.expr("str", 1))
        return "%s%s %s %s;" % (pad, g.name, self.rng.choice(["+=", "^=", "="]), self.expr(g.type, 2))

    # ---------------------------------------------------------------- callables
    def return_value(self, ret, depth):
        if ret.startswith("obj:"):
            return self.obj_expr(self.class_by_name(ret[4:]), depth)
        if ret == "str":
            return "clip(%s)" % self.expr("str", depth)
        return self.expr(ret, depth)

    def type_decl(self, t):
        return {"int": "int", "long": "long", "str": "string", "void": "void"}.get(t) or t[4:]

    def callable_body(self, c, cls, statements, budget=FUNC_BUDGET):
        """Generates the body of a function or method; returns lines."""
        self.ctx = Context(c, cls, budget)
        c.self_calls = 0
        self.order_limit = c.order
        for t, name in c.params:
            v = Var(name, t, readonly=(name == "depth"))
            v.read = True
            self.ctx.vars.append(v)
        if cls:
            self.ctx.vars.extend(cls.all_members())
        lines = []
        if c.recursive:
            c.self_calls = 2        # the way out calls nothing deeper
            lines.append("    if (depth <= 0) return %s;" % self.return_value(c.ret, 1))
            c.self_calls = 0
        lines += self.block(statements, 1)
        inner = self.self_call(1) if c.recursive else None
        if inner:
            # The deeper level's result goes into this level's result.
            combine = {"int": "(%s + %s)", "long": "(%s ^ %s)", "str": "clip(%s + %s)"}.get(c.ret)
            if combine:
                value = combine % (inner, self.expr(c.ret, 1))
            elif c.ret == "obj:" + self.classes[0].name and self.chance(0.6):
                value = "%s.grow(%s)" % (inner, self.expr("int", 1))
            else:
                value = inner
            lines.append("    return %s;" % value)
        elif c.ret != "void":
            lines.append("    return %s;" % self.return_value(c.ret, 2))
        cost = max(1, self.ctx.cost + statements)
        if c.recursive:
            cost *= 2 ** min(c.self_calls, 2) * 4 if c.self_calls else 1
        self.ctx = None
        return lines, cost

    def make_classes(self):
        names = self.rng.sample(CLASS_POOL, self.rng.randint(2, 4))
        for i, name in enumerate(names):
            base = self.rng.choice(self.classes) if self.classes else None
            c = ClassInfo(name, base)
            if base:
                base.subclasses.append(c)
            if i == 0:
                # Objects without member arrays and destructors go as soon as
                # their last reference does; the others wait for the end of
                # the program. Programs get both kinds.
                c.members = [Var("id", "int"), Var("tag", "str"), Var("big", "long"), Var("pos", "vec")]
                if self.percent("arrays"):
                    c.members += [Var("items", "iarr"), Var("notes", "sarr")]
                if self.percent("link"):
                    c.members.append(Var("link", "ref"))
            c.destructor = self.percent("destructor")
            for _ in range(self.rng.randint(0 if i == 0 else 1, 3)):
                t = self.rng.choice(["int", "int", "long", "str", "str", "iarr", "sarr"] if self.chance(0.5)
                                    else ["int", "long", "str"])
                c.members.append(Var(self.fresh({"int": "cnt", "long": "sum", "str": "label",
                                                 "iarr": "vals", "sarr": "words"}[t]), t))
            for m in c.members:
                m.member = True
            self.classes.append(c)

    def constructor(self, c):
        lines = []
        if c.base:
            head = "    %s(int a) : %s(a + %d) {" % (c.name, c.base.name, self.rng.randint(0, 9))
        else:
            head = "    %s(int a) {" % c.name
        for m in c.members:
            if m.type == "int":
                lines.append("        %s = a * %d + %d;" % (m.name, self.rng.randint(1, 5), self.rng.randint(0, 9)))
            elif m.type == "long":
                lines.append("        %s = a * %s;" % (m.name, self.long_lit()))
            elif m.type == "str":
                lines.append('        %s = "%s" + a;' % (m.name, self.rng.choice(TEXT_POOL[:-1])))
            elif m.type == "iarr":
                lines.append("        %s.append(a);" % m.name)
                lines.append("        %s.append(a + %d);" % (m.name, self.rng.randint(1, 9)))
            elif m.type == "sarr":
                lines.append('        %s.append("%s" + a);' % (m.name, self.rng.choice(TEXT_POOL)))
                lines.append('        %s.append("%s");' % (m.name, self.rng.choice(TEXT_POOL)))
            elif m.type == "ref":
                lines.append("        %s = NULL;" % m.name)
            elif m.type == "vec":
                lines.append("        %s = vec3(a, a + 1, %d);" % (m.name, self.rng.randint(-4, 4)))
        return [head] + lines + ["    }"]

    def make_slots(self):
        """Method slots in call order: each may call only the ones before it."""
        root = self.classes[0]
        order = 0
        core = [("self", "obj:" + root.name, []), ("grow", "obj:" + root.name, [("int", "k")]),
                ("value", "int", []), ("describe", "str", []), ("weight", "long", [])]
        plan = [(root, n, r, p) for n, r, p in core]
        for c in self.classes:
            for _ in range(self.rng.randint(0, 2)):
                ret = self.rng.choice(["int", "long", "str", "void", "twin"])
                params = [(self.rng.choice(SCALARS), "p%d" % j) for j in range(self.rng.randint(0, 2))]
                if ret == "twin":
                    plan.append((c, self.fresh("twin"), "obj:" + c.name, [("int", "k")]))
                else:
                    plan.append((c, self.fresh("calc"), ret, params))
        # Extra slots go between the core ones, so core methods can call some.
        extra = plan[len(core):]
        self.rng.shuffle(extra)
        plan = plan[:2] + extra[:len(extra) // 2] + plan[2:len(core)] + extra[len(extra) // 2:]
        for owner, name, ret, params in plan:
            order += 1
            self.slots.append(Callable(name, ret, params, order, owner))
        return order

    def method_body(self, slot, cls):
        root = self.classes[0]
        if slot.name == "self":
            return ["    %s self() { return this; }" % root.name], 1
        if slot.name == "grow":
            c = self.rng.choice(cls.family() if self.chance(0.7) else root.family())
            return ["    %s grow(int k) { return new %s(id + k); }" % (root.name, c.name)], 3
        if slot.name.startswith("twin"):
            return ["    %s %s(int k) { return new %s(k + %d); }" % (slot.owner.name, slot.name, cls.name, self.rng.randint(0, 5))], 3
        params = ", ".join("%s %s" % (self.type_decl(t), n) for t, n in slot.params)
        lines, cost = self.callable_body(slot, cls, self.rng.randint(1, 4))
        if cls is not slot.owner and self.chance(0.4) and slot.ret != "void":
            # An override that also runs the version of its base.
            value = "super.%s(%s)" % (slot.name, ", ".join(n for _, n in slot.params))
            lines.insert(0, "    %s sup = %s;" % (self.type_decl(slot.ret), value))
            lines.insert(1, "    sink ^= %s;" % self.fold_value(Var("sup", slot.ret)))
            cost += slot.cost
        head = "    %s %s(%s) {" % (self.type_decl(slot.ret), slot.name, params)
        return [head] + ["    " + l for l in lines] + ["    }"], cost

    def make_methods(self):
        for slot in self.slots:
            owners = [c for c in slot.owner.family() if c is slot.owner or self.percent("override")]
            if slot.name in ("self",):
                owners = [slot.owner]
            slot.cost = 1
            for c in owners:
                # Bases come first, so a super call can be charged.
                text, cost = self.method_body(slot, c)
                c.bodies[slot.name] = text
                slot.cost = max(slot.cost, cost)

    def make_functions(self, first_order):
        order = first_order
        for _ in range(self.rng.randint(3, 7)):
            order += 1
            ret = self.rng.choice(["int", "int", "long", "str", "str", "obj", "obj", "void"])
            if ret == "obj":
                ret = "obj:" + self.rng.choice(self.classes).name
            params = []
            recursive = ret != "void" and self.chance(0.3)
            if recursive:
                params.append(("int", "depth"))
            for j in range(self.rng.randint(0, 3)):
                t = self.rng.choice(["int", "int", "long", "str", "iarr", "obj"])
                if t == "obj":
                    t = "obj:" + self.rng.choice(self.classes).name
                params.append((t, "x%d" % j))
            f = Callable(self.fresh("f"), ret, params, order)
            f.recursive = recursive
            lines, f.cost = self.callable_body(f, None, self.rng.randint(2, 6))
            decl = ", ".join(("int %s[]" % n) if t == "iarr" else "%s %s" % (self.type_decl(t), n) for t, n in params)
            f.text = ["%s %s(%s) {" % (self.type_decl(ret), f.name, decl)] + lines + ["}"]
            self.functions.append(f)
        return order

    def make_globals(self):
        out = []
        for _ in range(self.rng.randint(1, 3)):
            t = self.rng.choice(SCALARS)
            v = Var(self.fresh("g"), t)
            lit = {"int": self.int_lit, "long": self.long_lit, "str": self.str_lit}[t]()
            out.append("%s %s = %s;" % (self.type_decl(t), v.name, lit))
            self.globals.append(v)
        if self.chance(0.5):
            cls = self.rng.choice(self.classes)
            v = Var(self.fresh("gobj"), "obj:" + cls.name)
            out.append("%s %s = new %s(%d);" % (cls.name, v.name, self.rng.choice(cls.family()).name, self.rng.randint(0, 9)))
            self.globals.append(v)
        return out

    def final_print(self, vars_):
        lines = []
        for v in vars_:
            v.read = True
            if v.type == "int":
                lines.append('    printf("%s %%d\\n", %s);' % (v.name, v.name))
            elif v.type == "long":
                lines.append('    printf("%s %%ld\\n", %s);' % (v.name, v.name))
            elif v.type == "str":
                lines.append('    printf("%s [%%s]\\n", %s);' % (v.name, v.name))
            elif v.type.startswith("obj:"):
                lines.append('    printf("%s %%d [%%s] %%ld\\n", %s.id, %s.tag, %s.big);' % (v.name, v.name, v.name, v.name))
            elif v.type in ("iarr", "imap"):
                lines.append('    printf("%s %%d\\n", %s.size());' % (v.name, v.name))
                lines.append('    foreach%s (int q; %s) printf(" %%d", q);' % ("key" if v.type == "imap" else "", v.name))
                lines.append('    printf("\\n");')
            elif v.type in ("sarr", "smap"):
                lines.append('    printf("%s %%d\\n", %s.size());' % (v.name, v.name))
                lines.append('    foreach%s (string q; %s) printf(" [%%s]", q);' % ("key" if v.type == "smap" else "", v.name))
                lines.append('    printf("\\n");')
            elif v.type.startswith("oarr:"):
                lines.append('    printf("%s %%d\\n", %s.size());' % (v.name, v.name))
                lines.append('    foreach (%s q; %s) printf(" %%d:%%s", q.id, q.tag);' % (v.type[5:], v.name))
                lines.append('    printf("\\n");')
        return lines

    def make_main(self, order):
        main = Callable("main", "int", [], order + 1)
        self.ctx = Context(main, None, MAIN_BUDGET)
        main.self_calls = 0
        self.order_limit = main.order
        lines = []
        # A few values of every kind to start from.
        for t in ["int", "long", "str", "obj", "iarr"]:
            self.depth = 0
            while True:
                line = self.stmt_declare(1)
                if self.ctx.vars[-1].type.startswith(t):
                    break
                self.ctx.vars.pop()
            lines.append(line)
        body = []
        for _ in range(self.rng.randint(12, 30)):
            out = self.pick_shape("stmt", 1)
            if out:
                body.extend(out if isinstance(out, list) else [out])
        lines += body
        lines += self.final_print(self.ctx.vars)
        lines += self.final_print([g for g in self.globals])
        lines.append('    printf("sink %d\\n", sink);')
        lines.append("    return sink & 63;")
        self.ctx = None
        return ["int main() {"] + lines + ["}"]

    def program(self):
        self.make_classes()
        order = self.make_slots()
        globals_ = self.make_globals()
        self.make_methods()
        order = self.make_functions(order)
        main = self.make_main(order)
        class_names = tuple(c.name + " " for c in self.classes)
        out = ["// diffcheck program, seed %d" % self.seed, "int sink = 0;"]
        # Only destructors use it: an unused global draws the compiler's warning.
        if any(c.destructor for c in self.classes):
            out.append("int destroyed = 0;")
        out += [g for g in globals_ if not g.startswith(class_names)]
        out += ["string clip(string s) {",
                "    if (strlen(s) > 40) return substr(s, strlen(s) - 40, 40);",
                "    return s;",
                "}"]
        for c in self.classes:
            out.append("class %s%s {" % (c.name, " : " + c.base.name if c.base else ""))
            for m in c.members:
                decl = {"int": "int %s;", "long": "long %s;", "str": "string %s;", "iarr": "int %s[0];",
                        "sarr": "string %s[0];", "vec": "vec3 %s;", "ref": c.name + " %s;"}[m.type]
                out.append("    " + decl % m.name)
            out += self.constructor(c)
            if c.destructor:
                # When a released object's destructor runs depends on which
                # popped stack slot still held it, which the optimiser may
                # change: the destructor works but prints nothing.
                out.append('    ~%s() { destroyed = destroyed + strlen(tag) + id - id; }' % c.name)
            for s in self.slots:
                out += c.bodies.get(s.name, [])
            out.append("};")
        # Globals of class type need their classes first.
        out += [g for g in globals_ if g.startswith(class_names)]
        for f in self.functions:
            out += f.text
        out += main
        return "\n".join(out) + "\n"


def generate(seed):
    """The program text for a seed."""
    return Generator(seed).program()


if __name__ == "__main__":
    import sys
    print(generate(int(sys.argv[1]) if len(sys.argv) > 1 else 1), end="")
