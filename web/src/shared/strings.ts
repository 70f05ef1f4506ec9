// Every text the pages show, in Korean and English, and the choice between the two.
// Pages read `STRINGS` at the moment they show a text, so a language change reaches every later
// text without copying anything.

/** An argument of a text function: a number, or a text the caller already formatted. */
type Arg = string | number;

export const STRINGS_KO = {
  appName: "토브리",
  settingsTitle: "토브리 설정",
  playTitle: "토브리 놀이",
  menuUpdate: "새 버전 받기",
  menuTimer: "집중 타이머",
  menuMinutes: (minutes: Arg): string => `${minutes}분`,
  menuStopTimer: "그만하기",
  menuShape: "모양",
  menuHide: "숨기기",
  menuSettings: "설정…",
  menuQuit: "종료",
  menuPlay: "놀이",
  hello: "안녕하세요. 저는 토브리예요",
  whereSettingsMac: "설정은 메뉴 막대 아이콘에 있어요",
  whereSettingsWindows: "설정은 작업 표시줄 오른쪽 아이콘에 있어요",
  hereIAm: "여기 있어요",
  focusStart: (minutes: Arg): string => `${minutes}분 집중해요`,
  focusDone: (minutes: Arg): string => `집중 끝났어요. ${minutes}분 쉬어요`,
  restDone: "쉬는 시간 끝났어요",
  timerFocus: "집중",
  timerRest: "휴식",
  reminders: ["일어나서 스트레칭해요", "물 한 잔 마셔요"] as readonly string[],
  typingOn: "이제 타이핑에 반응해요",
  keyPermTitle: "타이핑에 반응하려면 권한이 필요해요",
  keyPermBody:
    "키를 누르면 토브리도 같이 키보드를 두드려요.\n" +
    "시스템 설정 > 개인정보 보호 및 보안 > 입력 모니터링에서 토브리를 켜 주세요.\n" +
    "\n" +
    "어떤 키를 눌렀는지는 읽지도 저장하지도 않아요. 누른 횟수만 세요.",
  keyPermOpen: "설정 열기",
  later: "나중에",
  aiDone: "다 됐어요",
  aiAsk: "답을 기다려요",
  aiChoose: "골라 주세요",
  aiPermission: "허락이 필요해요",
  updateFound: "새 버전이 나왔어요. 누르면 업데이트해요",
  updateDownloading: "업데이트를 받고 있어요",
  updateRestart: "다시 켤게요",
  updateFailed: "업데이트하지 못했어요",
  updateByHand: "사이트에서 새로 받아 주세요",
  updateCheckFailed: "확인하지 못했어요",
  statKeys: (count: Arg): string => `친 키 ${count}번`,
  statHours: (hours: Arg, minutes: Arg): string => `${hours}시간 ${minutes}분`,
  statMinutes: (minutes: Arg): string => `${minutes}분`,
  statAi: (count: number): string => `AI 작업 ${count}번`,
  statTimes: (count: Arg): string => `${count}번`,
  shape: {
    tovri: "토브리",
    dog: "강아지",
    cat: "고양이",
    hamster: "햄스터",
    rabbit: "토끼",
    bear: "곰",
    chick: "병아리",
  },
  color: {
    mint: "민트",
    pink: "분홍",
    yellow: "노랑",
    blue: "파랑",
    purple: "보라",
  },
  aiError: {
    rateLimit: "사용 한도에 걸렸어요",
    overloaded: "서버가 바빠요. 잠시 뒤에 다시 해요",
    auth: "다시 로그인해 주세요",
    billing: "결제 상태를 확인해 주세요",
    tooLong: "답이 길어서 중간에 멈췄어요",
    other: "문제가 생겨서 멈췄어요",
  },
  greet: {
    monday: "월요일이에요. 천천히 시작해요",
    morning: "좋은 아침이에요",
    lunch: "점심 맛있게 먹어요",
    friday: "이번 주도 수고했어요",
    evening: "오늘도 수고했어요",
    late: "늦었어요. 무리하지 마요",
    night: "이제 자야 할 시간이에요",
  },
  weather: {
    rain: "비",
    snow: "눈",
    fog: "안개",
    storm: "뇌우",
    clear: "맑음",
    cloudy: "흐림",
    rainNotice: "비가 와요. 우산 챙겨요",
    snowNotice: "눈이 와요. 길 미끄러워요",
    hot: "더워요. 물 자주 마셔요",
    cold: "추워요. 따뜻하게 입어요",
    dust: "미세먼지가 나빠요. 마스크 챙겨요",
  },
  play: {
    ladder: "사다리타기",
    draw: "뽑기",
    dice: "주사위",
    names: "이름",
    namesNote: "한 줄에 한 명씩, 2~6명",
    prizes: "결과",
    prizesNote: "한 줄에 하나씩",
    namesHint: "가\n나\n다\n라",
    prizesHint: "커피\n꽝\n꽝\n청소",
    newLadder: "새로 만들기",
    showAll: "모두 보기",
    pickName: "이름을 누르면 토브리가 내려가요",
    items: "항목",
    itemsNote: "한 줄에 하나씩, 2~12개",
    itemsHint: "김밥\n국수\n돈가스",
    pick: "뽑기",
    diceCount: "개수",
    roll: "굴리기",
    sum: (total: Arg): string => `합 ${total}`,
    match: (name: Arg, result: Arg): string => `${name} → ${result}`,
    picked: (item: Arg): string => `${item} 나왔어요`,
    needTwo: "두 줄 이상 적어 주세요",
  },
  s: {
    version: (version: Arg): string => `버전 ${version}`,
    checkUpdate: "업데이트 확인",
    update: "업데이트",
    retry: "다시 시도",
    checking: "확인하는 중이에요",
    latest: "최신 버전이에요",
    newVersion: (version: Arg): string => `새 버전 ${version}`,
    colorLabel: "색",
    sizeLabel: "크기",
    sizeSmall: "작게",
    sizeMedium: "보통",
    sizeLarge: "크게",
    sound: "소리",
    autostart: "로그인할 때 열기",
    language: "언어",
    languageAuto: "컴퓨터 설정에 맞춤",
    todayTitle: "오늘",
    todayKeys: "친 키",
    todayActive: "손 움직인 시간",
    todayActiveNote: "치거나 마우스를 움직인 시간",
    todayPresent: "자리에 있던 시간",
    todayPresentNote: "3분 안에 입력이 있었으면 세요. 화면이 꺼지면 멈춰요",
    todayAi: "끝난 AI 작업",
    hoursTitle: "시간대",
    daysTitle: "최근 30일",
    hourLabel: (hour: Arg): string => `${hour}시`,
    dayTotal: (duration: Arg): string => `합계 ${duration}`,
    breakReminder: "쉬는 시간 알림",
    breakReminderNote: "50분마다",
    greetings: "시간대 인사",
    greetingsNote: "아침·점심·저녁·밤",
    weather: "날씨 알림",
    weatherNote: "비·눈·더위·추위·미세먼지",
    weatherOff: "끄기",
    aiTitle: "AI 도구 연결",
    aiNote: "작업이 끝나거나 확인이 필요하면 알려 줘요. 대화 내용은 받지 않아요.",
    aiLinked: "연결됨",
    aiNotLinked: "연결 안 됨",
    aiMissing: "설치되지 않음",
    aiLink: "연결",
    aiUnlink: "연결 끊기",
    aiAskTitle: (agent: Arg): string => `${agent}와 연결할까요?`,
    aiAskBody: (file: Arg, agent: Arg): string =>
      `${file} 에 hook을 추가해요. 고치기 전 파일은 옆에 백업으로 남겨요.\n` +
      "\n" +
      `이미 열려 있는 ${agent} 창은 다시 열어야 적용될 수 있어요.`,
    aiLinkedSay: (agent: Arg): string => `${agent}와 연결했어요`,
    aiUnlinkedSay: (agent: Arg): string => `${agent} 연결을 끊었어요`,
    aiCodexReview: "다음에 Codex를 켜면 hook을 검토할지 물어봐요",
    aiFailTitle: "바꾸지 못했어요",
    ok: "확인",
    close: "닫기",
    cancel: "취소",
    typing: "타이핑 반응",
    typingNote: "키를 누른 횟수만 세요",
    keyPermNeeded: "입력 모니터링 권한이 필요해요",
    keyPermButton: "권한 설정",
    shortcuts: "단축키",
    shortcutHide: "숨기기·보이기",
    shortcutFocus: "25분 집중",
    shortcutsTaken: "다른 앱이 쓰고 있어요",
    wander: "혼자 돌아다니기",
    wanderNote: "가끔 화면 아래를 걷고 줄을 타요",
    perch: "창에 올라타기",
    perchNote: "맨 앞에 있는 창을 따라다녀요",
    hideInFullscreen: "전체 화면일 때 숨기",
    hideBelow: "화면 아래에 숨기",
    position: "위치",
    resetPosition: "제자리로",
    privacy: "개인정보 처리방침",
    support: "후원하기",
    font: "글꼴 Galmuri (SIL Open Font License 1.1)",
    nav: {
      look: "모양",
      move: "움직임",
      notice: "알림",
      ai: "AI 도구",
      today: "기록",
      general: "일반",
    },
  },
};

/** The shape of a string table; both languages fill it with the same keys. */
export type Strings = typeof STRINGS_KO;

export const STRINGS_EN: Strings = {
  appName: "Tovri",
  settingsTitle: "Tovri Settings",
  playTitle: "Tovri Play",
  menuUpdate: "Get the new version",
  menuTimer: "Focus timer",
  menuMinutes: (minutes) => `${minutes} min`,
  menuStopTimer: "Stop",
  menuShape: "Shape",
  menuHide: "Hide",
  menuSettings: "Settings…",
  menuQuit: "Quit",
  menuPlay: "Play",
  hello: "Hi, I'm Tovri",
  whereSettingsMac: "Settings are in the menu bar icon",
  whereSettingsWindows: "Settings are in the taskbar icon",
  hereIAm: "Here I am",
  focusStart: (minutes) => `Focusing for ${minutes} minutes`,
  focusDone: (minutes) => `Focus time is over. Take ${minutes} minutes`,
  restDone: "Break time is over",
  timerFocus: "Focus",
  timerRest: "Break",
  reminders: ["Stand up and stretch", "Have a glass of water"],
  typingOn: "I can feel your typing now",
  keyPermTitle: "I need permission to react to typing",
  keyPermBody:
    "When you type, I type along.\n" +
    "Turn on Tovri in System Settings > Privacy & Security > Input Monitoring.\n" +
    "\n" +
    "I never read or save which keys you press. I only count them.",
  keyPermOpen: "Open settings",
  later: "Later",
  aiDone: "All done",
  aiAsk: "Waiting for your answer",
  aiChoose: "Please pick one",
  aiPermission: "It needs your permission",
  updateFound: "A new version is out. Click to update",
  updateDownloading: "Downloading the update",
  updateRestart: "Restarting",
  updateFailed: "Couldn't update",
  updateByHand: "Please download the new version from the site",
  updateCheckFailed: "Couldn't check",
  statKeys: (count) => `${count} keys`,
  statHours: (hours, minutes) => `${hours} h ${minutes} min`,
  statMinutes: (minutes) => `${minutes} min`,
  statAi: (count) => `${count} AI ${count === 1 ? "task" : "tasks"}`,
  statTimes: (count) => `${count}`,
  shape: {
    tovri: "Tovri",
    dog: "Dog",
    cat: "Cat",
    hamster: "Hamster",
    rabbit: "Rabbit",
    bear: "Bear",
    chick: "Chick",
  },
  color: {
    mint: "Mint",
    pink: "Pink",
    yellow: "Yellow",
    blue: "Blue",
    purple: "Purple",
  },
  aiError: {
    rateLimit: "You hit the usage limit",
    overloaded: "The server is busy. Try again in a bit",
    auth: "Please sign in again",
    billing: "Please check your billing",
    tooLong: "The answer got too long and stopped",
    other: "Something went wrong and it stopped",
  },
  greet: {
    monday: "It's Monday. Take it slow",
    morning: "Good morning",
    lunch: "Enjoy your lunch",
    friday: "You made it through the week",
    evening: "Good work today",
    late: "It's late. Don't push too hard",
    night: "Time to sleep",
  },
  weather: {
    rain: "Rain",
    snow: "Snow",
    fog: "Fog",
    storm: "Storm",
    clear: "Clear",
    cloudy: "Cloudy",
    rainNotice: "It's raining. Take an umbrella",
    snowNotice: "It's snowing. The roads are slippery",
    hot: "It's hot. Drink water often",
    cold: "It's cold. Dress warmly",
    dust: "The air is bad. Wear a mask",
  },
  play: {
    ladder: "Ladder",
    draw: "Pick one",
    dice: "Dice",
    names: "Names",
    namesNote: "One per line, 2 to 6",
    prizes: "Results",
    prizesNote: "One per line",
    namesHint: "Ann\nBen\nCal\nDee",
    prizesHint: "Coffee\nNothing\nNothing\nDishes",
    newLadder: "New ladder",
    showAll: "Show all",
    pickName: "Tap a name and Tovri goes down",
    items: "Items",
    itemsNote: "One per line, 2 to 12",
    itemsHint: "Noodles\nPizza\nSalad",
    pick: "Pick",
    diceCount: "How many",
    roll: "Roll",
    sum: (total) => `Total ${total}`,
    match: (name, result) => `${name} → ${result}`,
    picked: (item) => `${item}`,
    needTwo: "Write at least two lines",
  },
  s: {
    version: (version) => `Version ${version}`,
    checkUpdate: "Check for updates",
    update: "Update",
    retry: "Try again",
    checking: "Checking",
    latest: "You're up to date",
    newVersion: (version) => `New version ${version}`,
    colorLabel: "Color",
    sizeLabel: "Size",
    sizeSmall: "Small",
    sizeMedium: "Medium",
    sizeLarge: "Large",
    sound: "Sound",
    autostart: "Open at login",
    language: "Language",
    languageAuto: "Match my computer",
    todayTitle: "Today",
    todayKeys: "Keys pressed",
    todayActive: "Hands moving",
    todayActiveNote: "time spent typing or moving the mouse",
    todayPresent: "At the desk",
    todayPresentNote: "counted when there was input in the last 3 minutes. Stops when the screen is off",
    todayAi: "AI tasks finished",
    hoursTitle: "By hour",
    daysTitle: "Last 30 days",
    hourLabel: (hour) => `${hour}:00`,
    dayTotal: (duration) => `Total ${duration}`,
    breakReminder: "Break reminder",
    breakReminderNote: "every 50 minutes",
    greetings: "Greetings",
    greetingsNote: "morning · lunch · evening · night",
    weather: "Weather notices",
    weatherNote: "rain · snow · heat · cold · fine dust",
    weatherOff: "Off",
    aiTitle: "AI tools",
    aiNote: "I'll tell you when a task finishes or needs you. I never receive your conversations.",
    aiLinked: "Connected",
    aiNotLinked: "Not connected",
    aiMissing: "Not installed",
    aiLink: "Connect",
    aiUnlink: "Disconnect",
    aiAskTitle: (agent) => `Connect to ${agent}?`,
    aiAskBody: (file, agent) =>
      `This adds a hook to ${file}. The original file is kept next to it as a backup.\n` +
      "\n" +
      `A ${agent} window that is already open may need to be reopened.`,
    aiLinkedSay: (agent) => `Connected to ${agent}`,
    aiUnlinkedSay: (agent) => `Disconnected from ${agent}`,
    aiCodexReview: "Codex will ask you to review the hooks the next time it starts",
    aiFailTitle: "Couldn't change it",
    ok: "OK",
    close: "Close",
    cancel: "Cancel",
    typing: "React to typing",
    typingNote: "counts key presses only",
    keyPermNeeded: "Input Monitoring permission is needed",
    keyPermButton: "Open permissions",
    shortcuts: "Shortcuts",
    shortcutHide: "show · hide",
    shortcutFocus: "focus 25 min",
    shortcutsTaken: "Another app is using it",
    wander: "Wander on its own",
    wanderNote: "walks along the bottom and climbs a rope now and then",
    perch: "Sit on windows",
    perchNote: "follows the window in front",
    hideInFullscreen: "Hide in full screen",
    hideBelow: "Hide below the screen",
    position: "Position",
    resetPosition: "Reset",
    privacy: "Privacy",
    support: "Buy me a coffee",
    font: "Font Galmuri (SIL Open Font License 1.1)",
    nav: {
      look: "Look",
      move: "Motion",
      notice: "Notices",
      ai: "AI tools",
      today: "Activity",
      general: "General",
    },
  },
};

/** The current table; `setLanguage` swaps it. Read it when a text is shown, never copy it. */
export let STRINGS: Strings = STRINGS_KO;

/** The current language code: "ko" until the first `setLanguage`. */
export let currentLanguage: string = "ko";

// The maker's web site: a build setting (VITE_SITE_ORIGIN, the origin the content policy and the
// updater also use), with the public address as its default.
const SITE_ENV = (import.meta as { env?: Record<string, string | undefined> }).env;
export const SITE_BASE: string = (SITE_ENV?.VITE_SITE_ORIGIN || "https://vandelcraftery.com").replace(/\/+$/, "");

/** "ko" when the system's preferred language is Korean, else "en" (also when it is unknown). */
export function detectLanguage(): "ko" | "en" {
  const nav = (globalThis as { navigator?: { language?: unknown } }).navigator;
  const tag = typeof nav?.language === "string" ? nav.language.toLowerCase() : "";
  return tag.startsWith("ko") ? "ko" : "en";
}

/** Picks the table for the `language` preference ("auto", "ko", "en") and returns the code used. */
export function setLanguage(preference: string): string {
  currentLanguage = preference === "auto" ? detectLanguage() : preference;
  STRINGS = currentLanguage === "ko" ? STRINGS_KO : STRINGS_EN;
  const doc = (globalThis as { document?: { documentElement?: { lang: string } } }).document;
  if (doc?.documentElement) doc.documentElement.lang = currentLanguage;
  return currentLanguage;
}

/** The address of a page of the maker's site in the current language. */
export function siteUrl(path = "/"): string {
  if (currentLanguage === "en") return SITE_BASE + (path === "/" ? "/en" : "/en" + path);
  return SITE_BASE + path;
}

/** A number in the current language's locale: thousands grouped, at most three fraction digits. */
export function formatNumber(n: number): string {
  const locale = currentLanguage === "ko" ? "ko-KR" : "en-US";
  return n.toLocaleString(locale, { maximumFractionDigits: 3 });
}

// The few DOM features `applyTexts` needs, so it also runs against a stand-in outside a page.
export interface TextNodeLike {
  nodeType: number;
  nodeValue: string | null;
}
export interface TextElementLike {
  readonly childElementCount: number;
  readonly firstChild: TextNodeLike | null;
  textContent: string | null;
  getAttribute(name: string): string | null;
}
export interface TextRootLike {
  querySelectorAll(selector: string): Iterable<TextElementLike> | ArrayLike<TextElementLike>;
}

const TEXT_NODE = 3;

/** The plain text a dotted key names in the current table, or undefined for anything else. */
export function lookupText(key: string): string | undefined {
  let node: unknown = STRINGS;
  for (const part of key.split(".")) {
    if (node === null || typeof node !== "object" || Array.isArray(node)) return undefined;
    if (!Object.prototype.hasOwnProperty.call(node, part)) return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === "string" ? node : undefined;
}

/** Writes the current texts into every element under root that names a key in `data-t`. */
export function applyTexts(root?: TextRootLike): void {
  const scope = root ?? (globalThis as { document?: TextRootLike }).document;
  if (!scope) return;
  for (const el of Array.from(scope.querySelectorAll("[data-t]"))) {
    const text = lookupText(el.getAttribute("data-t") ?? "");
    if (text === undefined) continue;
    const first = el.firstChild;
    // A label with a nested note keeps the note: only its own leading text changes.
    if (el.childElementCount > 0 && first && first.nodeType === TEXT_NODE) first.nodeValue = text;
    else el.textContent = text;
  }
}
