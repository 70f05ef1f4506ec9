// The cities a weather notice can be for, in the order the settings page lists them.

export interface City {
  id: string;
  /** Korean name. */
  name: string;
  /** English name. */
  en: string;
  /** Degrees north. */
  lat: number;
  /** Degrees east. */
  lon: number;
}

export const CITIES: readonly Readonly<City>[] = Object.freeze([
  { id: "seoul", name: "서울", en: "Seoul", lat: 37.5665, lon: 126.978 },
  { id: "incheon", name: "인천", en: "Incheon", lat: 37.4563, lon: 126.7052 },
  { id: "suwon", name: "수원", en: "Suwon", lat: 37.2636, lon: 127.0286 },
  { id: "seongnam", name: "성남", en: "Seongnam", lat: 37.42, lon: 127.1267 },
  { id: "chuncheon", name: "춘천", en: "Chuncheon", lat: 37.8813, lon: 127.7298 },
  { id: "gangneung", name: "강릉", en: "Gangneung", lat: 37.7519, lon: 128.8761 },
  { id: "cheongju", name: "청주", en: "Cheongju", lat: 36.6424, lon: 127.489 },
  { id: "daejeon", name: "대전", en: "Daejeon", lat: 36.3504, lon: 127.3845 },
  { id: "sejong", name: "세종", en: "Sejong", lat: 36.48, lon: 127.289 },
  { id: "jeonju", name: "전주", en: "Jeonju", lat: 35.8242, lon: 127.148 },
  { id: "gwangju", name: "광주", en: "Gwangju", lat: 35.1595, lon: 126.8526 },
  { id: "daegu", name: "대구", en: "Daegu", lat: 35.8714, lon: 128.6014 },
  { id: "pohang", name: "포항", en: "Pohang", lat: 36.019, lon: 129.3435 },
  { id: "ulsan", name: "울산", en: "Ulsan", lat: 35.5384, lon: 129.3114 },
  { id: "busan", name: "부산", en: "Busan", lat: 35.1796, lon: 129.0756 },
  { id: "changwon", name: "창원", en: "Changwon", lat: 35.2281, lon: 128.6811 },
  { id: "jeju", name: "제주", en: "Jeju", lat: 33.4996, lon: 126.5312 },
].map((city) => Object.freeze(city)));

/** The row with that id, or undefined. */
export function findCity(id: string | null | undefined): Readonly<City> | undefined {
  return CITIES.find((city) => city.id === id);
}
