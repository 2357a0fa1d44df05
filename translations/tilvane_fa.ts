<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>Files</name>
    <message>
        <source>a folder stands in its place</source>
        <translation>به جای آن یک پوشه هست</translation>
    </message>
    <message>
        <source>a pipe stands in its place</source>
        <translation>به جای آن یک پایپ هست</translation>
    </message>
    <message>
        <source>a socket stands in its place</source>
        <translation>به جای آن یک سوکت هست</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>یک پرونده معمولی نیست</translation>
    </message>
    <message>
        <source>a file stands in the place of one of its folders</source>
        <translation>به جای یکی از پوشه‌هایش یک پرونده هست</translation>
    </message>
    <message>
        <source>it is %1, more than the %2 it may be</source>
        <translation>حجمش ⁨%1⁩ است، بیش از ⁨%2⁩ که حد آن است</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>پرونده وجود ندارد</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>پرونده خوانده نمی‌شود</translation>
    </message>
    <message>
        <source>the disk took only part of it</source>
        <translation>دیسک تنها بخشی از آن را جا داد</translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; cannot be created</source>
        <translation>پوشه‌اش، «⁨%1⁩»، ساخته نمی‌شود</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>⁨%1⁩ بایت</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>⁨%1⁩ کیلوبایت</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>⁨%1⁩ مگابایت</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>⁨%1⁩ گیگابایت</translation>
    </message>
    <message>
        <source>a link stands in its place and cannot be removed</source>
        <translation>به جای آن یک پیوند هست که برداشته نمی‌شود</translation>
    </message>
    <message>
        <source>its lock file &quot;%1&quot; is unusable (%2)</source>
        <translation>پرونده قفلش، «⁨%1⁩»، به کار نمی‌آید (⁨%2⁩)</translation>
    </message>
    <message>
        <source>its lock file &quot;%1&quot; stays taken</source>
        <translation>پرونده قفلش، «⁨%1⁩»، در دست برنامه دیگری می‌ماند</translation>
    </message>
    <message>
        <source>its lock file &quot;%1&quot; cannot be created</source>
        <translation>پرونده قفلش، «⁨%1⁩»، ساخته نمی‌شود</translation>
    </message>
    <message>
        <source>there is no such file or folder</source>
        <translation>چنین پرونده یا پوشه‌ای نیست</translation>
    </message>
    <message>
        <source>the system denies access to it</source>
        <translation>سیستم اجازه دسترسی به آن را نمی‌دهد</translation>
    </message>
    <message>
        <source>the disk it is on is read-only</source>
        <translation>دیسکی که روی آن است فقط‌خواندنی است</translation>
    </message>
    <message>
        <source>there is no space left on the disk</source>
        <translation>جای خالی روی دیسک نمانده است</translation>
    </message>
    <message>
        <source>it would be larger than the system allows</source>
        <translation>از اندازه‌ای که سیستم اجازه می‌دهد بزرگ‌تر می‌شد</translation>
    </message>
</context>
<context>
    <name>KeptGame</name>
    <message>
        <source>The game left unfinished could not be continued: its picture &quot;%1&quot; is gone or has changed.</source>
        <translation>بازی نیمه‌تمام پیشین ادامه نیافت: تصویرش، «⁨%1⁩»، دیگر نیست یا تغییر کرده است.</translation>
    </message>
    <message>
        <source>The game in progress cannot be kept in &quot;%1&quot;: %2.</source>
        <translation>بازی در جریان در «⁨%1⁩» نگه داشته نمی‌شود: ⁨%2⁩.</translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; cannot be created</source>
        <translation>پوشه‌اش، «⁨%1⁩»، ساخته نمی‌شود</translation>
    </message>
    <message>
        <source>it is not a game this program wrote</source>
        <translation>بازی‌ای نیست که این برنامه نوشته باشد</translation>
    </message>
    <message>
        <source>built-in</source>
        <translation>تصویر خود بازی</translation>
    </message>
    <message>
        <source>Another copy of the game is running and keeps its own game in progress: the game played in this window will not be kept while it runs.</source>
        <translation>نسخهٔ دیگری از بازی باز است و بازی در جریان خودش را نگه می‌دارد: تا آن نسخه باز است، بازی این پنجره برای دفعهٔ بعد نگه داشته نمی‌شود.</translation>
    </message>
</context>
<context>
    <name>Notice</name>
    <message>
        <source>Tilvane</source>
        <translation>تیلوان</translation>
    </message>
</context>
<context>
    <name>OpenPicture</name>
    <message>
        <source>All pictures (%1)</source>
        <translation>همه تصویرها (%1)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be opened as a picture: %2.</source>
        <translation>«⁨%1⁩» به‌عنوان تصویر باز نشد: ⁨%2⁩.</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>چسباندن</translation>
    </message>
    <message>
        <source>it cannot be encoded as PNG</source>
        <translation>به قالب PNG درنمی‌آید</translation>
    </message>
    <message>
        <source>it cannot be saved as &quot;%1&quot; (%2)</source>
        <translation>در «⁨%1⁩» ذخیره نمی‌شود (⁨%2⁩)</translation>
    </message>
    <message>
        <source>The program that holds the clipboard does not answer, so nothing was pasted. Copy the picture again, or close that program.</source>
        <translation>برنامه‌ای که کلیپ‌بورد در دست آن است پاسخ نمی‌دهد، برای همین چیزی چسبانده نشد. تصویر را دوباره کپی کنید یا آن برنامه را ببندید.</translation>
    </message>
    <message>
        <source>The clipboard holds %1 copied files; copy one picture to paste it.</source>
        <translation>در کلیپ‌بورد ⁨%1⁩ پرونده کپی شده است؛ برای چسباندن، فقط یک تصویر را کپی کنید.</translation>
    </message>
    <message>
        <source>The pasted picture could not be opened: %1.</source>
        <translation>تصویر چسبانده‌شده باز نشد: ⁨%1⁩.</translation>
    </message>
    <message>
        <source>Open picture</source>
        <translation>باز کردن تصویر</translation>
    </message>
</context>
<context>
    <name>PictureFile</name>
    <message>
        <source>the picture has more than %1 million pixels</source>
        <translation>تصویر بیش از ⁨%1⁩ میلیون پیکسل دارد</translation>
    </message>
    <message>
        <source>the file ends before its picture does</source>
        <translation>پرونده پیش از پایان تصویرش تمام می‌شود</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>پرونده وجود ندارد</translation>
    </message>
    <message>
        <source>it is not a JPEG file</source>
        <translation>پرونده JPEG نیست</translation>
    </message>
    <message>
        <source>the file is larger than any picture it may hold</source>
        <translation>پرونده بزرگ‌تر از هر تصویری است که می‌تواند در خود داشته باشد</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>پرونده خوانده نمی‌شود</translation>
    </message>
    <message>
        <source>its content is not in a picture format</source>
        <translation>محتوایش در قالب تصویر نیست</translation>
    </message>
    <message>
        <source>its picture has no size</source>
        <translation>تصویرش اندازه‌ای ندارد</translation>
    </message>
    <message>
        <source>the picture is damaged or incomplete</source>
        <translation>تصویر آسیب‌دیده یا ناقص است</translation>
    </message>
</context>
<context>
    <name>RecordsFile</name>
    <message>
        <source>The records file &quot;%1&quot; is left as it is: %2.
New records are kept until the game is closed.</source>
        <translation>پرونده رکوردها، «⁨%1⁩»، دست‌نخورده می‌ماند: ⁨%2⁩.
رکوردهای تازه تا بسته شدن بازی نگه داشته می‌شوند.</translation>
    </message>
    <message>
        <source>The records cannot be saved in &quot;%1&quot;: %2.
New records are kept until the game is closed.</source>
        <translation>رکوردها در «⁨%1⁩» ذخیره نمی‌شوند: ⁨%2⁩.
رکوردهای تازه تا بسته شدن بازی نگه داشته می‌شوند.</translation>
    </message>
    <message>
        <source>its folder &quot;%1&quot; cannot be created</source>
        <translation>پوشه‌اش، «⁨%1⁩»، ساخته نمی‌شود</translation>
    </message>
    <message>
        <source>the system names no data folder for this user</source>
        <translation>سیستم پوشه‌ای برای داده‌های این کاربر معرفی نمی‌کند</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>The settings cannot be saved in &quot;%1&quot;: %2.
Changes are kept until the game is closed.</source>
        <translation>تنظیمات در «⁨%1⁩» ذخیره نمی‌شوند: ⁨%2⁩.
تغییرها تا بسته شدن بازی نگه داشته می‌شوند.</translation>
    </message>
    <message>
        <source>it holds %1 lines, more than the %2 it may</source>
        <translation>⁨%1⁩ سطر دارد، بیش از ⁨%2⁩ سطری که حد آن است</translation>
    </message>
    <message>
        <source>The settings file &quot;%1&quot; is left as it is: %2.
The game runs on its default settings, and changes are kept until it is closed.</source>
        <translation>پرونده تنظیمات «⁨%1⁩» دست‌نخورده می‌ماند: ⁨%2⁩.
بازی با تنظیمات پیش‌فرض اجرا می‌شود و تغییرها تا بسته شدن آن نگه داشته می‌شوند.</translation>
    </message>
    <message>
        <source>it would hold more than the %1 lines it may</source>
        <translation>از ⁨%1⁩ سطری که حد آن است بیشتر می‌شد</translation>
    </message>
    <message>
        <source>it would grow to %1, more than the %2 it may be</source>
        <translation>حجمش به ⁨%1⁩ می‌رسید، بیش از ⁨%2⁩ که حد آن است</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>the file is read-only</source>
        <translation>پرونده فقط‌خواندنی است</translation>
    </message>
    <message>
        <source>no file can be made in its folder &quot;%1&quot; (%2)</source>
        <translation>در پوشه‌اش، «⁨%1⁩»، پرونده‌ای ساخته نمی‌شود (⁨%2⁩)</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>The picture of the last game, &quot;%1&quot;, could not be opened again: %2.</source>
        <translation>تصویر بازی پیشین، «⁨%1⁩»، دوباره باز نشد: ⁨%2⁩.</translation>
    </message>
</context>
<context>
    <name>Translation</name>
    <message>
        <source>LTR</source>
        <translation>RTL</translation>
    </message>
</context>
</TS>
