seen = 0

class Level0:
    def __init__(self):
        self.depth = seen

    def root(self):
        return self.depth + seen

class Level1(Level0):
    def at1(self):
        return self.root() + seen + 1

class Level2(Level1):
    def at2(self):
        return self.root() + seen + 2

class Level3(Level2):
    def at3(self):
        return self.root() + seen + 3

class Level4(Level3):
    def at4(self):
        return self.root() + seen + 4

class Level5(Level4):
    def at5(self):
        return self.root() + seen + 5

class Level6(Level5):
    def at6(self):
        return self.root() + seen + 6

class Level7(Level6):
    def at7(self):
        return self.root() + seen + 7

class Level8(Level7):
    def at8(self):
        return self.root() + seen + 8

class Level9(Level8):
    def at9(self):
        return self.root() + seen + 9

class Level10(Level9):
    def at10(self):
        return self.root() + seen + 10

class Level11(Level10):
    def at11(self):
        return self.root() + seen + 11

class Level12(Level11):
    def at12(self):
        return self.root() + seen + 12

class Level13(Level12):
    def at13(self):
        return self.root() + seen + 13

class Level14(Level13):
    def at14(self):
        return self.root() + seen + 14

class Level15(Level14):
    def at15(self):
        return self.root() + seen + 15

class Level16(Level15):
    def at16(self):
        return self.root() + seen + 16

class Level17(Level16):
    def at17(self):
        return self.root() + seen + 17

class Level18(Level17):
    def at18(self):
        return self.root() + seen + 18

class Level19(Level18):
    def at19(self):
        return self.root() + seen + 19

class Level20(Level19):
    def at20(self):
        return self.root() + seen + 20

class Level21(Level20):
    def at21(self):
        return self.root() + seen + 21

class Level22(Level21):
    def at22(self):
        return self.root() + seen + 22

class Level23(Level22):
    def at23(self):
        return self.root() + seen + 23

class Level24(Level23):
    def at24(self):
        return self.root() + seen + 24

class Level25(Level24):
    def at25(self):
        return self.root() + seen + 25

class Level26(Level25):
    def at26(self):
        return self.root() + seen + 26

class Level27(Level26):
    def at27(self):
        return self.root() + seen + 27

class Level28(Level27):
    def at28(self):
        return self.root() + seen + 28

class Level29(Level28):
    def at29(self):
        return self.root() + seen + 29

class Level30(Level29):
    def at30(self):
        return self.root() + seen + 30

def main():
    global seen
    total = 0
    for i in range(100000):
        seen = i & 3
        o = Level30()
        total += o.at30()
    print(total)

main()
