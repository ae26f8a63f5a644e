import io

def escape(v):
    out = ""
    n = len(v)
    for i in range(n):
        c = v[i]
        if c == "<": out += "&lt;"
        elif c == ">": out += "&gt;"
        elif c == "&": out += "&amp;"
        else: out += c
    return out

def main():
    tpl = "<tr id=\"r{id}\"><td>{name}</td><td>{city}</td><td>{amount}</td><td>{note}</td></tr>"
    names = []
    names.append("Ann"); names.append("Bob & Co"); names.append("Cleo"); names.append("<Dan>"); names.append("Eve")
    cities = []
    cities.append("Oslo"); cities.append("Lima"); cities.append("Kyiv"); cities.append("Rome & Co")
    notes = []
    notes.append("paid"); notes.append("due <soon>"); notes.append("a & b"); notes.append("")
    fields = {"id": ""}
    counts = {}
    out = io.StringIO()
    seed = 5
    total = 0
    row = ""
    for r in range(30000):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        name = names[seed % len(names)]
        fields["id"] = str(r)
        fields["name"] = name
        fields["city"] = cities[(seed // 7) % len(cities)]
        fields["amount"] = str(seed % 100000)
        fields["note"] = notes[r % len(notes)]
        counts[name] = counts.get(name, 0) + 1
        row = ""
        rest = tpl
        at = rest.find("{")
        while at >= 0:
            row += rest[0:at]
            close = rest.find("}")
            row += escape(fields[rest[at + 1:close]])
            rest = rest[close + 1:]
            at = rest.find("{")
        row += rest
        out.write(row + "\n")
        total += len(row)
    print("".join("%s=%d " % (names[k], counts.get(names[k], 0)) for k in range(len(names))))
    print("%d %d" % (total, out.tell()))
    print(row)

main()
