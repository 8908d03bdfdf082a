#!/usr/bin/env python3
# Writes the seeds of fuzz_story: the demo game's first script and a few small stories that wait,
# jump, choose, play sounds and hide their windows. The first byte is the player's habits (how
# often it clicks, whether it presses keys); the rest is the script, CP932 with CR LF.
import os

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..", "..")
folder = os.path.join(here, "story")
os.makedirs(folder, exist_ok=True)


def game(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932")


def write(name, habits, text):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes([habits]) + game(text))


with open(os.path.join(root, "demo", "script", "main.txt"), encoding="utf-8") as f:
    write("demo_main.txt", 0x83, f.read())
write("waits.txt", 0x02, "<WinSetDsp ON><WinFrame ON><WaitIcon ON>\n"
      "<BgSet bg.bmp><ChrSet 0,ch.bmp><UpDate Cross,300>\n[a]\n【ミナ】\nはじめ。<KW>\n"
      "<WinClear>つぎ<TW 500>\n<WinRubi 漢字,かんじ><CR>\n<Inc n><If a,n<3>\n"
      "<SysLock ON>ロック<TW 200><SysLock OFF><TitleReturn MENU>\n")
write("choices.txt", 0x85, "<WinSetDsp ON><SltAdd 0,l,左><SltAdd 2,r,右><SltRun>\n"
      "[l]<SltMaskSet bad.bmp><SltMaskAdd 0,r,255,0,0><SltMaskRun>\n[r]右。<KW>\n")
write("sound.txt", 0x81, "<SndLoad bgm01,none.ogg><SndPlay bgm01,BUF,loop>\n"
      "<SndPlay se01,x.ogg,,,FADES,300><SndStop bgm01,FADE,100><SndPlay voice01,v.ogg>声。<KW>\n"
      "<MoviePlay none.mpg><Rain ON><RainPow 50><WinMode Novel><WinPos def,def>長い。<KW>\n"
      "<WinImage win.bmp><WinImage bad.bmp><Jump nowhere><JumpR x,more.txt>\n")
