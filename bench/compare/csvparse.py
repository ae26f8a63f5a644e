def main():
    cities = ["Oslo", "Lima", "Kyiv", "Pune", "Cork", "Nice", "Graz"]
    parts = ["id,city,qty,price\n"]
    seed = 17
    for i in range(200000):
        seed = (seed * 75 + 74) % 65537
        parts.append(str(i) + "," + cities[seed % 7] + "," + str(seed % 50 + 1) + "," + str(seed % 1000) + "." + str(seed % 100) + "\n")
    csv = "".join(parts)
    lines = [l for l in csv.split("\n") if l]
    qty, revenue = {}, {}
    id_sum = 0
    for line in lines[1:]:
        fields = [f for f in line.split(",") if f]
        city = fields[1]
        q = int(fields[2])
        id_sum += int(fields[0])
        qty[city] = qty.get(city, 0) + q
        revenue[city] = revenue.get(city, 0.0) + q * float(fields[3])
    report = "".join("%-6s %8d %14.2f\n" % (c, qty[c], revenue[c]) for c in sorted(qty))
    print("%d %d %d\n%s" % (len(lines) - 1, id_sum, len(csv), report), end="")


main()
