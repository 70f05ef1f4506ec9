import { describe, expect, it } from "vitest";
import { CITIES, findCity } from "./cities";

describe("cities", () => {
  it("lists seventeen distinct cities from Seoul to Jeju", () => {
    expect(CITIES).toHaveLength(17);
    expect(new Set(CITIES.map((c) => c.id)).size).toBe(17);
    expect(CITIES[0]).toEqual({ id: "seoul", name: "서울", en: "Seoul", lat: 37.5665, lon: 126.978 });
    expect(CITIES[16].id).toBe("jeju");
  });

  it("finds a city by its exact id only", () => {
    expect(findCity("busan")?.en).toBe("Busan");
    for (const id of ["Busan", "", null, undefined, "toString", "constructor"]) {
      expect(findCity(id)).toBeUndefined();
    }
  });
});
