# Nothing: the interpreter's own peak, taken off the others.
print(0)
