page = "".join("<p class=\"row\">{name} owes {amount} to {shop}; see {name}'s file #" + str(i) + "</p>\n" for i in range(40))
total = hits = 0
last = ""
table = str.maketrans({"\t": "\\t", "\n": "\\n", "\r": "\\r", "\"": "\\\"", "\\": "\\\\"})
for i in range(20000):
    out = page.replace("{name}", "user" + str(i % 97))
    out = out.replace("{amount}", str(i * 3 % 1000))
    out = out.replace("{shop}", "Shop")
    esc = out.translate(table)
    total += len(out) + len(esc)
    if out.upper().find("SHOP") >= 0: hits += 1
    last = esc[0:60]
print("%d %d %s" % (total, hits, last))
